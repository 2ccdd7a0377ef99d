#pragma once
// The sound processor's memory image joined from the four audio ROM files,
// with the sample descriptors and the five float tables converted for the
// mixer. Read-only once loaded.
//
// Everything read from the image is untrusted: addresses outside it read 0,
// and the descriptors are taken as they are (the mixer checks what it uses).

#include "audio/AudioRomLayout.h"
#include "audio/SampleDescriptor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cvn {

class AssetFolder;

class AudioRom
{
public:
    // Reads the four files; a missing one throws std::runtime_error
    // "Missing Audio ROM file: <name>".
    explicit AudioRom(const AssetFolder& assets);
    // An image already in memory, or a window of one: word i is at address
    // firstAddress + i.
    explicit AudioRom(std::vector<uint32_t> image, uint32_t firstAddress = kAudioImageBase);

    void LoadSampleDescriptors();
    void LoadTables();

    // The word at a sound-processor address; 0 outside the image.
    uint32_t ReadWord(uint32_t address) const
    {
        const uint32_t index = address - firstAddress_;
        return index < image_.size() ? image_[index] : 0;
    }
    // Word i is at FirstAddress() + i.
    const std::vector<uint32_t>& Image() const { return image_; }
    uint32_t FirstAddress() const { return firstAddress_; }

    // Sample 0..255; any other number gives the silent descriptor.
    const SampleDescriptor& Descriptor(int32_t sample) const;

    const std::array<float, kVolumeScaleTable.entries>& VolumeScales() const
    {
        return volumeScales_;
    }
    const std::array<float, kSemitoneTable.entries>& Semitones() const { return semitones_; }
    const std::array<float, kFineTuneTable.entries>& FineTunes() const { return fineTunes_; }
    const std::array<float, kLevelTable.entries>& Levels() const { return levels_; }
    const std::array<float, kPanTable.entries>& Pans() const { return pans_; }

private:
    template <std::size_t N>
    void LoadTable(const AudioRomTable& table, std::array<float, N>& out) const;

    std::vector<uint32_t> image_;
    uint32_t firstAddress_ = kAudioImageBase;
    std::array<SampleDescriptor, kSampleCount> descriptors_{};
    std::array<float, kVolumeScaleTable.entries> volumeScales_{};
    std::array<float, kSemitoneTable.entries> semitones_{};
    std::array<float, kFineTuneTable.entries> fineTunes_{};
    std::array<float, kLevelTable.entries> levels_{};
    std::array<float, kPanTable.entries> pans_{};
};

} // namespace cvn
