#pragma once
// Plays corvane inside this process as a player at the cabinet would: the
// program's own start-up runs on this thread, and after every frame a script
// reads the game's words and moves an SDL virtual wheel-and-pedal set (SDL's
// virtual devices exist only in the process that attaches them). Main thread
// only: the script runs between frames, where the main thread owns the
// front-end and published car words.
//
// The game it plays: the attract sequence for a while, the pedal to start,
// the chosen track and the first car with the automatic gearbox (the pedal
// pumped to confirm each), a race driven by a steering script that follows
// the road's sections with the accelerator down (and the brake once
// finished), then, when the time is a top-ten one, the name spelt with the
// wheel and the pedal on the name entry page.

#include "input/VirtualJoysticks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cvn::test {

struct RaceConfig
{
    std::vector<std::int16_t> tracks{1};
    int laps = 3;
    int width = 640;
    int height = 480;
};

// corvane.toml in the user folder for races on its installed Data folder: a
// window of that size, the tracks' laps with the most time per checkpoint,
// and no default high-score name (an entry is spelt from nothing).
void WriteRaceConfig(const std::filesystem::path& user, const RaceConfig& race);

// corvane's start-up, main loop and shut-down in this process, with the
// observer called after every presented frame (false ends the loop); the
// exit code.
int RunCorvaneInProcess(std::function<bool()> observer);

class GamePlayer
{
public:
    struct Options
    {
        // Track indexes raced in turn, and how long the attract sequence runs
        // before each start.
        std::vector<std::int16_t> tracks{1};
        std::int64_t attract_ms = 4000;
        std::string name = "CVN";
        // Back in attract after a race (and its name entry, if any), start again.
        bool again = false;
    };

    explicit GamePlayer(Options options);
    ~GamePlayer();
    GamePlayer(const GamePlayer&) = delete;
    GamePlayer& operator=(const GamePlayer&) = delete;

    // One frame of play; attaches the wheel on the first (SDL is up by then).
    void Frame();
    // Lets go of the wheel: before SDL shuts down.
    void Detach();

    // A race was driven, the name entry began, and it ended.
    [[nodiscard]] bool Raced() const { return raced_; }
    [[nodiscard]] bool NameEntryStarted() const { return entry_started_; }
    [[nodiscard]] bool NameEntryDone() const { return entry_done_; }
    // Races played through to attract and its name entry, when playing again.
    [[nodiscard]] int RacesDone() const { return races_done_; }

private:
    // -1 full left .. 1 full right; 0 released .. 1 full down.
    void Steer(float wheel);
    void Pedals(float accelerator, float brake);
    // The wheel in the middle of item `item` of a choice among n.
    void SteerToItem(int item, int n);
    void Attract(std::int64_t now);
    void PumpPedal(std::int64_t now);
    void Drive();
    void EnterName(std::int64_t now);
    [[nodiscard]] std::int16_t Track() const;

    Options options_;
    std::unique_ptr<VirtualDevice> wheel_;
    std::uint16_t mode_ = 0xffff;
    std::int64_t mode_since_ = 0;
    bool raced_ = false;
    bool entry_started_ = false;
    bool entry_done_ = false;
    int races_done_ = 0;
    // The name entry's wheel zone being steered to, and the pedal stroke.
    int wanted_zone_ = -1;
    std::int64_t pedal_down_since_ = -1;
    std::int64_t wait_until_ = 0;
};

} // namespace cvn::test
