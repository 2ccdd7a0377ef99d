#pragma once
// The attract movies: numbered texture frames of one MOVIES folder shown one
// after another over the 4:3 area at a fixed interval, with sound cues at
// given frames. A movie page is a hidden black backdrop chain with the start
// prompt and one MoviePlayer that owns the frame blit and the folder's
// textures. Main thread only.
//
// Kept from the arcade: a frame is never skipped (after a hitch the next call
// shows only the next frame, and the interval counts from that call); cues of
// one frame play in list order.
// Unlike the arcade: a folder with fewer textures than frames ends the movie at its last
// texture; a folder that cannot be read shows nothing (logged).

#include "assets/ObjectHandle.h"
#include "game/frontend/kit/BlitChains.h"
#include "scene/Blits.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace cvn {

// The black page behind a movie.
[[nodiscard]] std::vector<BlitDescriptor> BackdropLayout();

struct MovieCue
{
    std::uint32_t frame;
    std::uint32_t command;
};

struct MovieInfo
{
    std::string_view folder;
    std::string_view first_frame;
    std::uint64_t frame_count;
    std::uint64_t frame_interval; // ns
    std::span<const MovieCue> cues;
};

inline constexpr int kMovieCount = 5;
// Movies 1..5 at 0..4.
extern const std::array<MovieInfo, kMovieCount> MovieInfos;

// Where a movie's frame textures come from: the folder's loader on the GPU in
// the program, a fake in tests.
class MovieFrameSource
{
public:
    virtual ~MovieFrameSource() = default;
    // The folder's loader index, its directory read and texture slots made
    // for count frames; throws when the folder cannot be read.
    virtual std::int32_t Open(std::string_view folder, std::uint64_t count) = 0;
    [[nodiscard]] virtual std::int32_t TextureCount(std::int32_t loader) = 0;
    // The handle of texture n (not uploaded).
    [[nodiscard]] virtual ObjectHandle Texture(std::int32_t loader, std::int32_t n) = 0;
    virtual void Upload(std::int32_t loader, std::int32_t n) = 0;
    virtual void ReleaseTexture(ObjectHandle texture) = 0;
    virtual void ReleaseLoader(std::int32_t loader) = 0;
};

// Null: the GPU's loaders.
void SetMovieFrameSource(MovieFrameSource* source);
// The steady clock in ns; empty: std::chrono::steady_clock.
void SetMovieClock(std::function<std::int64_t()> clock);

class MoviePlayer
{
public:
    explicit MoviePlayer(const MovieInfo& movie);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void Open();
    bool Advance(bool loop);
    bool ShowFrame(std::int32_t n, bool loop);
    // The frames the folder can show: frame_count, or fewer textures.
    [[nodiscard]] std::int32_t FrameCount() const { return frames; }

    const MovieInfo& info;
    std::int32_t frame = 0;
    std::int64_t last_frame_time = 0;
    std::int32_t loader_index = -1;
    ObjectHandle texture = kNoObjectHandle;
    std::shared_ptr<Blit> blit;

private:
    std::int32_t frames = 0;
};

extern std::shared_ptr<MoviePlayer> gMoviePlayer;
extern std::shared_ptr<Blit> gMoviePageChain;

void ShowMovieScreen(bool show, std::int32_t movie);
void PlayAttractMovie(std::int32_t movie, bool start, bool loop);
void PlayMovieCues(const MovieInfo& movie, std::int32_t n);
[[nodiscard]] bool IsLoopingMovie(std::int32_t movie);

// No player, no page, the real source and clock (for tests and the game reset).
void ResetMovies();

} // namespace cvn
