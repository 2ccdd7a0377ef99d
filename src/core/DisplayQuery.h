#pragma once
// What the display settings ask of the connected displays. SDL answers by
// default; tests install made-up displays.

#include <string>

namespace cvn {

struct DisplayBounds
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class DisplayQuery
{
public:
    virtual ~DisplayQuery() = default;
    // Negative on failure.
    virtual int NumDisplays() = 0;
    // False on failure. Usable bounds leave out task bars and docks.
    virtual bool GetBounds(int display, DisplayBounds& bounds) = 0;
    virtual bool GetUsableBounds(int display, DisplayBounds& bounds) = 0;
    // Why the last query failed.
    virtual std::string LastError() = 0;
};

DisplayQuery& GetDisplayQuery();
// Installs a query; nullptr goes back to SDL's. Not owned.
void SetDisplayQuery(DisplayQuery* query);

} // namespace cvn
