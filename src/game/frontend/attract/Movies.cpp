/*
 * Plays the attract movies. A MoviePlayer opens a frame folder through the current
 * MovieFrameSource (the GPU loader source unless SetMovieFrameSource swapped one in) and adds one
 * 4:3 blit showing the first frame. Each later ShowFrame call swaps that blit's texture handle
 * once the movie's interval has passed, and sends the sound cues of the frame it shows.
 * ShowMovieScreen builds the page from the player plus a hidden black backdrop chain carrying the
 * start prompt. Hiding the page drops the player, whose destructor removes the blit and releases
 * the texture and the loader. The player, the chain, the source and the clock are file-level
 * globals, which ResetMovies returns to their start.
 */
#include "game/frontend/attract/Movies.h"

#include "assets/ObjectLoader.h"
#include "audio/SoundCommands.h"
#include "core/GameTimer.h"
#include "game/frontend/kit/BlitChains.h"
#include "game/frontend/kit/GameOptions.h"
#include "game/frontend/kit/StartPrompt.h"
#include "game/frontend/kit/Text.h"
#include "game/race/link/LinkNodeStatus.h"
#include "scene/GpuAssetServices.h"
#include "scene/ObjectLoaderRegistry.h"
#include "scene/TextureBanks.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <vector>

namespace cvn {
namespace {

// Frame intervals in ns: 45454545 ns is one 22nd of a second and 62500000 ns one 16th.
constexpr std::uint64_t kFrames22 = 45454545;
constexpr std::uint64_t kFrames16 = 62500000;
// Movie 5's {frame, command} cues. Both frame-124 cues fire when that frame shows, in this order,
// because PlayMovieCues walks the list.
constexpr MovieCue kKeepCues[] = {
    {2, 0x80da}, {80, 0x8040}, {100, 0x80fd}, {124, 0x80fe}, {124, 0x80ff}};
constexpr std::int32_t kMoviePhaseTextures = 6;
constexpr std::int32_t kEndPageMs = 2;

// The program's source: the folder's loader and its GPU texture slots.
class GpuMovieFrames final : public MovieFrameSource
{
public:
    std::int32_t Open(std::string_view folder, std::uint64_t count) override
    {
        // The loader is kept in loaders_ under its index, so it stays alive until ReleaseLoader
        // erases it.
        std::shared_ptr<ObjectLoader> loader = GetOrCreateObjectLoader(folder);
        loader->LoadDirectory();
        const std::int32_t index = loader->GetIndex();
        // Only the first frame is uploaded by the player (in Open); Texture only hands out
        // handles.
        PrepareLoaderTextures(index, count);
        loaders_[index] = std::move(loader);
        return index;
    }
    std::int32_t TextureCount(std::int32_t loader) override
    {
        return Loader(loader).GetTextureLoader().GetTextureCount();
    }
    ObjectHandle Texture(std::int32_t loader, std::int32_t n) override
    {
        return Loader(loader).GetTextureLoader().GetLoadedTexture(n).handle;
    }
    void Upload(std::int32_t loader, std::int32_t n) override
    {
        DownloadLoadedTexture(Loader(loader).GetTextureLoader().GetLoadedTexture(n));
    }
    void ReleaseTexture(ObjectHandle texture) override { cvn::ReleaseTexture(texture); }
    void ReleaseLoader(std::int32_t loader) override
    {
        ReleaseLoaderTextures(loader);
        loaders_.erase(loader);
    }

private:
    // at() throws std::out_of_range for an index never opened or already released; inside
    // MoviePlayer::Open, that throw is caught and logged.
    ObjectLoader& Loader(std::int32_t index) { return *loaders_.at(index); }

    std::map<std::int32_t, std::shared_ptr<ObjectLoader>> loaders_;
};

GpuMovieFrames gGpuFrames;
MovieFrameSource* gSource = &gGpuFrames;
// Empty means Now reads steady_clock. Tests set it through SetMovieClock.
std::function<std::int64_t()> gClock;

// Returns ns, the unit of MovieInfo::frame_interval, so ShowFrame can compare the two directly.
std::int64_t Now()
{
    if (gClock) {
        return gClock();
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool ValidHandle(ObjectHandle handle)
{
    return GetHandleIndex(handle) >= 0 && GetHandleLoaderIndex(handle) >= 0;
}

} // namespace

std::vector<BlitDescriptor> BackdropLayout()
{
    const ScreenLayout& l = gScreenLayout43;
    return {{"BLACK2", static_cast<std::int32_t>(l.left), static_cast<std::int32_t>(l.top), 0,
             nullptr, 0}};
}

// Indexed movie - 1. frame_count caps the frames shown, even when the folder holds more textures.
const std::array<MovieInfo, kMovieCount> MovieInfos{{
    {"MOVIES/MOVIE1", "ZENTH01", 76, kFrames22, {}},
    {"MOVIES/MOVIE2", "BUG0001", 74, kFrames22, {}},
    {"MOVIES/MOVIE3", "CON0001", 74, kFrames22, {}},
    {"MOVIES/MOVIE4", "WOMAN01", 60, kFrames16, {}},
    {"MOVIES/MOVIE5", "keep0001", 125, kFrames22, kKeepCues},
}};

std::shared_ptr<MoviePlayer> gMoviePlayer;
std::shared_ptr<Blit> gMoviePageChain;

void SetMovieFrameSource(MovieFrameSource* source)
{
    gSource = source != nullptr ? source : &gGpuFrames;
}

void SetMovieClock(std::function<std::int64_t()> clock)
{
    gClock = std::move(clock);
}

// info is a reference, so the MovieInfo must outlive the player; PlayAttractMovie only passes
// static MovieInfos entries.
MoviePlayer::MoviePlayer(const MovieInfo& movie) : info(movie) {}

// Undoes Open: removes the frame blit, releases the current texture, then the loader. loader_index
// -1 means no loader was ever opened.
MoviePlayer::~MoviePlayer()
{
    if (blit) {
        RemoveBlit(blit);
    }
    if (ValidHandle(texture)) {
        gSource->ReleaseTexture(texture);
    }
    if (loader_index != -1) {
        gSource->ReleaseLoader(loader_index);
    }
}

void MoviePlayer::Open()
{
    // Set before opening, so the first Advance waits one full interval after the first frame
    // appears.
    last_frame_time = Now();
    try {
        loader_index = gSource->Open(info.folder, info.frame_count);
        // Texture count clamped at 0, then capped by frame_count. For example, movie 1 (76 frames)
        // in a folder with 70 textures gets frames = 70 and ends at texture 69.
        frames = static_cast<std::int32_t>(std::min<std::uint64_t>(
            info.frame_count,
            static_cast<std::uint64_t>(std::max(gSource->TextureCount(loader_index), 0))));
        // With no frames there is no blit, and every later ShowFrame returns false.
        if (frames == 0) {
            spdlog::warn("The movie folder \"{}\" holds no frames", info.folder);
            return;
        }
        frame = std::min(frame, frames - 1);
        texture = gSource->Texture(loader_index, frame);
        gSource->Upload(loader_index, frame);
    } catch (const std::exception& e) {
        spdlog::warn("The movie \"{}\" cannot be shown: {}", info.folder, e.what());
        // A throw leaves frames at 0, so the player shows nothing and never advances.
        frames = 0;
        return;
    }
    // The blit is made once, named after first_frame and covering the whole 4:3 area; Commit
    // follows AddBlit.
    if (!blit) {
        const ScreenLayout& l = gScreenLayout43;
        blit = MakeBlit(info.first_frame, texture, l.left, l.top, l.width, l.height);
        AddBlit(blit);
        blit->Commit();
    }
}

bool MoviePlayer::Advance(bool loop)
{
    return ShowFrame(frame + 1, loop);
}

// Returns true only when a frame was shown. The end check comes before the timing check, so a
// non-looping movie on its last frame returns false at once. Example for movie 1: a call 30 ms
// after the last frame gives 30000000 < 45454545, so it returns false and the frame stays.
bool MoviePlayer::ShowFrame(std::int32_t n, bool loop)
{
    if (frames == 0) {
        return false;
    }
    if (n >= frames) {
        if (!loop) {
            return false;
        }
        n = 0;
    }
    const std::int64_t now = Now();
    if (now - last_frame_time < static_cast<std::int64_t>(info.frame_interval)) {
        return false;
    }
    // Set to now rather than advanced by the interval, so a late frame is not made up for. One
    // call moves at most one frame.
    last_frame_time = now;
    frame = n;
    texture = gSource->Texture(loader_index, n);
    if (blit) {
        blit->handle = texture;
        blit->Commit();
    }
    // A looping wrap to frame 0 plays frame 0's cues again.
    PlayMovieCues(info, n);
    return true;
}

void ShowMovieScreen(bool show, std::int32_t movie)
{
    if (show) {
        // A second show while a player exists does not restart the movie.
        if (gMoviePlayer) {
            return;
        }
        // The textures are loaded first, then the player adds its frame blit, then the backdrop
        // chain is made.
        static_cast<void>(LoadPhaseTextures(kMoviePhaseTextures));
        PlayAttractMovie(movie, true, true);
        gMoviePageChain = CreateBlitChain(BackdropLayout());
        if (gMoviePageChain) {
            gMoviePageChain->hidden = 1;
            gMoviePageChain->Commit();
        }
        ShowStartPrompt(gMoviePageChain, kPromptPageMode, true);
        return;
    }
    if (!gMoviePageChain && !gMoviePlayer) {
        return;
    }
    // Hiding clears the prompt text and the backdrop chain. Resetting the player runs its
    // destructor, which removes the frame blit.
    ClearText();
    RemoveBlit(gMoviePageChain);
    gMoviePlayer.reset();
    gMoviePageChain.reset();
}

void PlayAttractMovie(std::int32_t movie, bool start, bool loop)
{
    if (movie < 1 || movie > kMovieCount) {
        return;
    }
    // A new player replaces any old one, whose destructor removes its blit and releases its
    // textures.
    if (start) {
        gMoviePlayer =
            std::make_shared<MoviePlayer>(MovieInfos[static_cast<std::size_t>(movie - 1)]);
        gMoviePlayer->Open();
        return;
    }
    if (!gMoviePlayer) {
        return;
    }
    static_cast<void>(gMoviePlayer->Advance(loop));
    // At the last frame, Advance keeps returning false while frame stays put, so this check passes
    // again on every later call and SetTimer runs each time. With 0 frames, FrameCount() - 1 is -1
    // and no timer is set.
    if (!loop && gMoviePlayer->frame == gMoviePlayer->FrameCount() - 1) {
        const bool tournamentStart = IsControlledTournament() && gTournamentStartPending != 0;
        if (gAnyNodeReady == 0 && !tournamentStart) {
            SetTimer(kEndPageMs);
        }
    }
}

void PlayMovieCues(const MovieInfo& movie, std::int32_t n)
{
    for (const MovieCue& cue : movie.cues) {
        if (static_cast<std::int32_t>(cue.frame) == n) {
            SendSoundCommand(static_cast<std::uint16_t>(cue.command));
        }
    }
}

bool IsLoopingMovie(std::int32_t movie)
{
    // Only movies 2 and 3 loop.
    return movie == 2 || movie == 3;
}

void ResetMovies()
{
    // The player is dropped before gSource is reset, so its destructor releases through the source
    // that opened it.
    gMoviePlayer.reset();
    gMoviePageChain.reset();
    gSource = &gGpuFrames;
    gClock = {};
}

} // namespace cvn
