#pragma once
// The fixture the select screen tests share: a started game with the
// front-end folder's pictures, the pedal armed and up, and the steps a player
// takes on the select screens.

#include "FrontendHarness.h"
#include "core/GameMode.h"
#include "game/frontend/kit/StartServices.h"
#include "game/frontend/select/TrackSelect.h"
#include "game/race/car/CarSets.h"
#include "game/race/link/LinkItems.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace cvn::test {

// A link event the cabinet sent.
struct SelectEvent
{
    std::uint32_t event;
    std::vector<LinkEventItem> items;
};

class SelectScreenTest : public testing::Test
{
protected:
    static constexpr std::int16_t kPedalUp = 0;
    static constexpr std::int16_t kPedalDown = 4095;

    SelectScreenTest()
    {
        harness.InitGame();
        FrontendHarness::ReloadFrontendFolder();
        LoadSelectCarSets();
        ArmPedalStart(true);
        FakeControls::SetAccelerator(kPedalUp);
    }

    // The twelve cars in this node's colour, loaded through the harness's
    // load jobs as the game's select job loads them (the car instances find
    // their parts there).
    void LoadSelectCarSets()
    {
        const std::int32_t id = harness.loads.Submit(CarSetsForColour(), {});
        harness.loads.Finish(id);
        const std::unique_ptr<LoadResult> result = harness.loads.Take(id);
        StoreLoadedCarSets(harness.loads.Install(*result));
    }
    // The select room built and the first track select frame run; the
    // sounds and link events so far set aside.
    void EnterTrackSelect()
    {
        InitCarSelectScene();
        SetGameMode(kModeTrackSelect);
        harness.Frame();
        harness.sounds.Take();
        MarkEvents();
    }
    void MarkEvents() { mark_ = harness.link.Sent().size(); }
    // The select screens' link events sent since the mark.
    [[nodiscard]] std::vector<SelectEvent> NewEvents() const
    {
        std::vector<SelectEvent> events;
        const auto& sent = harness.link.Sent();
        for (std::size_t i = mark_; i < sent.size(); ++i) {
            const std::uint32_t event = sent[i].Event();
            if (event >= kTrackSelectJoin && event <= kCarSelectState) {
                events.push_back({event, sent[i].Items()});
            }
        }
        return events;
    }
    // Milliseconds since the current step began.
    static std::uint32_t Since() { return SelectClock() - gSelectStartTime; }
    // One frame that ends at that time since the step began.
    void RunTo(std::uint32_t since) { harness.Frame(static_cast<double>(since - Since())); }
    // The accelerator down for a 1 ms frame, then up again.
    void PressPedal()
    {
        FakeControls::SetAccelerator(kPedalDown);
        harness.Frame(1.0);
        FakeControls::SetAccelerator(kPedalUp);
    }
    // The sound words sent since the last call.
    std::vector<std::uint16_t> Sounds()
    {
        std::vector<std::uint16_t> words;
        for (const auto& command : harness.sounds.Take()) {
            words.push_back(command.front());
        }
        return words;
    }

    FrontendHarness harness;

private:
    std::size_t mark_ = 0;
};

} // namespace cvn::test
