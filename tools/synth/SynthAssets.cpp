/*
 * Builds descriptions of the synthetic asset folders and writes them: front-end folders chosen by
 * name, one car folder per car and colour, and one per drone. Each folder is filled through
 * FolderContent, which returns a texture's index for objects to reference and skips repeated
 * names, so a name added twice keeps its first picture. Pictures come from the picture helpers,
 * sized by TextureSize to powers of two within the texture format's limits, and most are labels
 * drawn from their own name and the seed.
 */
#include "synth/SynthAssets.h"

#include "assets/AssetPaths.h"
#include "fixtures/AssetFolderFixture.h"
#include "game/frontend/kit/DigitSheets.h"
#include "game/frontend/kit/Text.h"
#include "scene/SceneLookups.h"
#include "setup/AssetInstaller.h"
#include "synth/SynthModels.h"
#include "synth/SynthNames.h"
#include "synth/SynthPictures.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>

namespace cvn::synth {
namespace {

using fixtures::RomFolder;

// Twelve cars times eight colours gives the 96 car folders; the eight drones reuse the car folder
// layout.
constexpr int kCarCount = 12;
constexpr int kColourCount = 8;
constexpr int kDroneCount = 8;
constexpr int kMaxTextureSide = 256;
constexpr int kMaxAspect = 8;
constexpr int kLabelHeight = 32;
// The number of cells a digit sheet aims at; DigitSheetPicture fills every whole cell its
// power-of-two picture holds, which can be more.
constexpr int kDigitSheetCells = 16;
// Flat objects are squares of twice this half side, 16 units across.
constexpr float kFlatHalf = 8.0f;
constexpr float kItemHalf = 1.5f;
constexpr float kFlatDrawDistance = 2000.0f;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// The car colours in colour-folder order.
constexpr Rgb kCarColours[kColourCount] = {{220, 30, 30},  {30, 180, 50},  {40, 70, 220},
                                           {140, 50, 190}, {235, 210, 40}, {30, 170, 170},
                                           {30, 30, 30},   {240, 130, 30}};

// One folder being filled; names already present are not added twice.
class FolderContent
{
public:
    explicit FolderContent(std::string header) { folder_.header_name = std::move(header); }

    // The index is the texture's position in the folder's list, and objects keep it, so textures
    // are only ever appended; a repeated name returns the first index and ignores the new picture.
    std::uint16_t AddTexture(const std::string& name, const Picture& picture)
    {
        const auto found = textures_.find(name);
        if (found != textures_.end()) {
            return found->second;
        }
        const auto index = static_cast<std::uint16_t>(folder_.textures.size());
        folder_.textures.push_back(picture.ToTexture(name));
        textures_.emplace(name, index);
        return index;
    }
    void AddObject(fixtures::RomObject object)
    {
        // insert reports false for a name already present, so a repeated object is dropped even
        // when its mesh differs.
        if (objects_.insert(object.name).second) {
            folder_.objects.push_back(std::move(object));
        }
    }
    [[nodiscard]] const RomFolder& Folder() const { return folder_; }

private:
    RomFolder folder_;
    std::map<std::string, std::uint16_t> textures_;
    std::set<std::string> objects_;
};

int PowerOfTwoAtLeast(int value)
{
    // max turns 0 and negatives into 1; for example 100 gives 128 and 1 gives 1.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(value, 1))));
}

// A picture size the texture format allows: powers of two at most 256 on a
// side with sides at most 8 to 1.
std::pair<int, int> TextureSize(int width, int height)
{
    // Example: 300 by 10 gives w = 256 after the cap and h = 16; h then rises to 256 / 8 = 32, and
    // the result is 256 by 32.
    int w = std::min(PowerOfTwoAtLeast(width), kMaxTextureSide);
    int h = std::min(PowerOfTwoAtLeast(height), kMaxTextureSide);
    // h is raised from w first and then w from the raised h; with both capped at 256, neither side
    // ends more than eight times the other.
    h = std::max(h, w / kMaxAspect);
    w = std::max(w, h / kMaxAspect);
    return {w, h};
}

Picture Label(const std::string& name, std::uint32_t seed)
{
    // Wide enough for the name at the smallest letters.
    const auto [w, h] =
        TextureSize(static_cast<int>(name.size()) * (kGlyphWidth + 1) + 4, kLabelHeight);
    return LabelPicture(name, w, h, seed);
}

// The font's glyphs at the places its table gives, on a clear sheet.
Picture FontSheet(const Font& font, Rgb ink)
{
    // The sheet takes the font's own size, which does not pass through TextureSize.
    Picture sheet(font.sheet_width, font.sheet_height, kBlack, false);
    for (const cvn::Glyph& glyph : font.glyphs) {
        // Each glyph is centred in a box of its own width and the font's line height at the place
        // its table gives.
        sheet.CentredText(glyph.left, glyph.top, glyph.width, font.line_height,
                          std::string(1, glyph.code), ink);
    }
    return sheet;
}

// Digits 0..9 in the sheet's cells, row by row as Blit::SetFrame counts them.
Picture DigitSheetPicture(const DigitSheet& sheet)
{
    const int cw = std::max(sheet.cell_width, 1);
    const int ch = std::max(sheet.cell_height, 1);
    // Example: 12 by 16 cells give wanted = 192 and perRow = 256 / 12 = 21, so one row;
    // TextureSize(192, 16) yields 256 by 32, which holds 21 columns and 2 rows.
    const int wanted = std::min(cw * kDigitSheetCells, kMaxTextureSide);
    const int perRow = std::max(PowerOfTwoAtLeast(wanted) / cw, 1);
    const int rows = (kDigitSheetCells + perRow - 1) / perRow;
    const auto [w, h] = TextureSize(wanted, rows * ch);
    Picture picture(w, h, kBlack, false);
    const int columns = std::max(w / cw, 1);
    // Every whole cell is drawn, 42 in that example, and cell % 10 repeats the digits, so any cell
    // index shows a digit.
    for (int cell = 0; cell < columns * (h / ch); ++cell) {
        const int x = (cell % columns) * cw;
        const int y = (cell / columns) * ch;
        picture.CentredText(x, y, cw, ch, std::string(1, static_cast<char>('0' + cell % 10)),
                            kWhite);
    }
    return picture;
}

// Shared textures with a shape of their own; the rest are labels.
Picture SharedPicture(const std::string& name, std::uint32_t seed)
{
    // rfind with position 0 only matches at the start, so these checks test name prefixes.
    if (name.rfind("BLACK", 0) == 0) {
        return Picture(64, 64, kBlack);
    }
    if (name.rfind("COUNTDOWN", 0) == 0) {
        Picture digit(64, 128, kBlack, false);
        // A countdown picture shows the last character of its name.
        digit.CentredText(0, 0, 64, 128, name.substr(name.size() - 1), {255, 220, 40});
        return digit;
    }
    if (name == "SHADBLUR" || name.rfind("SKID", 0) == 0) {
        return Picture(32, 32, {20, 20, 20});
    }
    if (name.rfind("SPARK", 0) == 0 || name.rfind("FBALL", 0) == 0) {
        Picture flare(32, 32, kBlack, false);
        // The first letter separates SPARK names (pale yellow) from FBALL names (orange).
        flare.Fill(8, 8, 16, 16, name[0] == 'S' ? Rgb{255, 240, 120} : Rgb{255, 120, 20});
        return flare;
    }
    if (name == "FINISH") {
        Picture flag(64, 64, kWhite);
        for (int y = 0; y < 64; y += 16) {
            // Rows whose index y / 16 is odd start at x = 16, and x steps by 32, which gives a
            // checkerboard of 16-pixel squares.
            for (int x = (y / 16) % 2 * 16; x < 64; x += 32) {
                flag.Fill(x, y, 16, 16, kBlack);
            }
        }
        return flag;
    }
    return Label(name, seed);
}

fixtures::RomObject FlatObject(const std::string& name, std::uint16_t texture)
{
    MeshBuilder mesh;
    // The square lies in the z = 0 plane, centred on the origin.
    mesh.Quad({{{-kFlatHalf, -kFlatHalf, 0},
                {kFlatHalf, -kFlatHalf, 0},
                {kFlatHalf, kFlatHalf, 0},
                {-kFlatHalf, kFlatHalf, 0}}},
              texture);
    return mesh.Object(name, kFlatDrawDistance);
}

// Names of another list, drawn as labels and as flat objects of the same
// name (the select room and attract pieces may be either).
void AddScreenNames(FolderContent& content, const std::vector<std::string>& names,
                    std::uint32_t seed)
{
    for (const std::string& name : names) {
        content.AddObject(FlatObject(name, content.AddTexture(name, Label(name, seed))));
    }
}

RomFolder StaticFolder(std::uint32_t seed)
{
    FolderContent content("synthetic STATIC");
    // Loader 0's first object and texture have handle 0, which the game's
    // lookups also give for a name they miss: the null object and a blank.
    content.AddTexture("SYNBLANK", Picture(8, 8, kBlack, false));
    content.AddObject({.name = std::string(kNullObjectName), .bounding_radius = 0.0f});
    for (const int number : kFontNumbers) {
        const Font& font = GetFont(number);
        // Only the two named fonts get coloured ink; every other font is white.
        const Rgb ink = number == kFont1Red      ? Rgb{240, 40, 40}
                        : number == kFont1Yellow ? Rgb{250, 220, 40}
                                                 : kWhite;
        content.AddTexture(std::string(font.texture), FontSheet(font, ink));
    }
    for (int n = 0; n < kDigitSheetCount; ++n) {
        const DigitSheet& sheet = GetDigitSheet(n);
        content.AddTexture(sheet.texture, DigitSheetPicture(sheet));
    }
    for (const std::string& name : SharedTextureNames()) {
        content.AddTexture(name, SharedPicture(name, seed));
    }
    for (const std::string& name : FrontEndObjectNames()) {
        // A title letter: the last character of its name on a square.
        Picture letter(64, 64, NameColour(name, seed));
        letter.Border(kWhite);
        letter.CentredText(4, 4, 56, 56, name.substr(name.size() - 1), kWhite);
        content.AddObject(FlatObject(name, content.AddTexture(name, letter)));
    }
    for (const std::string& name : SharedModelNames()) {
        // Effects and track items: a small box in a colour of its own.
        Picture skin(16, 16, NameColour(name, seed));
        skin.Border(kWhite);
        content.AddObject(
            BoxObject(name, {kItemHalf, kItemHalf, kItemHalf}, content.AddTexture(name, skin)));
    }
    // Names that earlier lists already added keep their first texture and object.
    AddScreenNames(content, SelectScreenNames(), seed);
    AddScreenNames(content, AttractScreenNames(), seed);
    return content.Folder();
}

RomFolder HudFolder(std::uint32_t seed)
{
    FolderContent content("synthetic HUD");
    for (const std::string& name : HudTextureNames()) {
        content.AddTexture(name, Label(name, seed));
    }
    // The HUD folder's own object is named SYNHUD but its label reads HUD.
    content.AddObject(FlatObject("SYNHUD", content.AddTexture("SYNHUD", Label("HUD", seed))));
    return content.Folder();
}

// A folder with a label object and texture of its own name, and the screen
// names of the screens that load it.
RomFolder PlainFolder(const std::string& folder, const std::vector<std::string>& screenNames,
                      std::uint32_t seed)
{
    FolderContent content("synthetic " + folder);
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole name becomes the
    // label.
    std::string label = folder.substr(folder.rfind('/') + 1);
    content.AddObject(
        FlatObject("SYN" + label, content.AddTexture("SYN" + label, Label(label, seed))));
    AddScreenNames(content, screenNames, seed);
    return content.Folder();
}

RomFolder CarFolder(int car, Rgb colour, const std::string& label, std::uint32_t seed)
{
    FolderContent content(fmt::format("synthetic car {} {}", car + 1, label));
    Picture body(64, 32, colour);
    body.Border(kWhite);
    // The text turns black on light bodies: yellow sums to 485, above 360, so it gets black ink,
    // while red sums to 280 and gets white.
    body.CentredText(2, 2, 60, 28, label, colour.r + colour.g + colour.b > 360 ? kBlack : kWhite);
    content.AddTexture("SYNBODY", body);
    Picture wheel(16, 16, {25, 25, 25});
    wheel.Fill(5, 5, 6, 6, {150, 150, 150});
    content.AddTexture("SYNWHEEL", wheel);
    content.AddTexture("SYNGLASS", Picture(16, 16, NameColour(label, seed)));
    const std::vector<std::string> parts = CarPartObjectNames();
    // Each part gets its position in the list as a number passed to CarPart.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        content.AddObject(CarPart(parts[p], static_cast<int>(p)));
    }
    return content.Folder();
}

} // namespace

void WriteFrontEndFolders(const std::filesystem::path& data, std::uint32_t seed)
{
    for (const std::string& folder : InstalledFrontEndFolders()) {
        RomFolder description;
        // STATIC and HUD get their own builders; every other front-end folder is a plain one
        // carrying the screen names of the screens that load it, or none.
        if (folder == "STATIC") {
            description = StaticFolder(seed);
        } else if (folder == "HUD") {
            description = HudFolder(seed);
        } else if (folder == "SELECT") {
            description = PlainFolder(folder, SelectScreenNames(), seed);
        } else if (folder == "ATTRACT" || folder == "HISCORE") {
            description = PlainFolder(folder, AttractScreenNames(), seed);
        } else {
            description = PlainFolder(folder, {}, seed);
        }
        fixtures::WriteAssetFolder(data, folder, description);
    }
}

void WriteCarFolders(const std::filesystem::path& data, std::uint32_t seed)
{
    for (int car = 0; car < kCarCount; ++car) {
        for (int colour = 0; colour < kColourCount; ++colour) {
            // All eight colour folders of a car carry the same CARn label and differ only in body
            // colour.
            fixtures::WriteAssetFolder(
                data,
                GetCarPath(static_cast<std::uint32_t>(car), static_cast<std::uint32_t>(colour)),
                CarFolder(car, kCarColours[colour], fmt::format("CAR{}", car + 1), seed));
        }
    }
    for (int drone = 0; drone < kDroneCount; ++drone) {
        const std::string label = fmt::format("D{}", drone + 1);
        // A drone's body colour comes from NameColour of its Dn label, and the drone's index is
        // passed where CarFolder takes a car.
        fixtures::WriteAssetFolder(data, GetDronePath(static_cast<std::uint32_t>(drone)),
                                   CarFolder(drone, NameColour(label, seed), label, seed));
    }
}

} // namespace cvn::synth
