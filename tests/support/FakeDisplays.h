#pragma once
// Made-up displays for the display checks: each with its full and usable bounds.

#include "core/DisplayQuery.h"

#include <vector>

namespace cvn::test {

struct FakeDisplay
{
    DisplayBounds full;
    DisplayBounds usable;
};

class FakeDisplays final : public DisplayQuery
{
public:
    explicit FakeDisplays(std::vector<FakeDisplay> displays) : displays_(std::move(displays))
    {
        SetDisplayQuery(this);
    }
    ~FakeDisplays() override { SetDisplayQuery(nullptr); }

    int NumDisplays() override { return count >= -1 ? count : static_cast<int>(displays_.size()); }
    bool GetBounds(int display, DisplayBounds& bounds) override
    {
        return Pick(display, bounds, &FakeDisplay::full);
    }
    bool GetUsableBounds(int display, DisplayBounds& bounds) override
    {
        return Pick(display, bounds, &FakeDisplay::usable);
    }
    std::string LastError() override { return "fake display error"; }

    // Overrides the display count when -1 or more (-1: the query fails).
    int count = -2;
    int boundsQueries = 0;

private:
    bool Pick(int display, DisplayBounds& bounds, DisplayBounds FakeDisplay::*which)
    {
        ++boundsQueries;
        if (display < 0 || static_cast<size_t>(display) >= displays_.size()) {
            return false;
        }
        bounds = displays_[static_cast<size_t>(display)].*which;
        return true;
    }
    std::vector<FakeDisplay> displays_;
};

// One 1920x1080 display whose usable area is 1920x1040.
inline std::vector<FakeDisplay> OneHdDisplay()
{
    return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
}

} // namespace cvn::test
