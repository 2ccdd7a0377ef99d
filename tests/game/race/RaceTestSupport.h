#pragma once
// A clean race for every test: all race records, loaded track data, the
// world object table and the registered loaders, the scene and sound
// stand-ins' records and the shared game words back to their start values,
// the car levels built, and an asset sandbox to write track folders into.

#include "fixtures/AssetFolderFixture.h"
#include "fixtures/TrackBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvn {
struct CarState;
struct WorldObject;
} // namespace cvn

namespace cvn::test {

// Every race module's state back to process start (car levels built).
void ResetRaceModules();

// The car's placement pose upright at the origin (before InitCarDynamics).
void SetIdentityPose(CarState& car);

// gCarState[slot] set up at rest at the origin, stepping at 200 Hz.
CarState& CarAtRest(int slot = 0);

// The world objects in use, by slot: in creation order since the last reset
// while nothing was removed.
std::vector<const WorldObject*> LiveInstances();

class RaceTest : public testing::Test
{
protected:
    RaceTest();
    ~RaceTest() override;

    // Writes the builder's three files into the sandbox folder.
    void WriteTrack(const fixtures::TrackBuilder& track,
                    const std::string& folder = "TRACKS/TRACK1");
    void WriteFileIn(const std::string& relative, const std::string& bytes);

    fixtures::AssetSandbox sandbox_;
};

} // namespace cvn::test
