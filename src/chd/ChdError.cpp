#include "chd/ChdError.h"

#include <string>

namespace cvn {

std::string_view ChdErrorText(ChdError error)
{
    switch (error) {
    case ChdError::None:
        return "no error";
    case ChdError::InvalidParameter:
        return "invalid parameter";
    case ChdError::OutOfMemory:
        return "out of memory";
    case ChdError::FileNotFound:
        return "file not found";
    case ChdError::ReadError:
        return "read error";
    case ChdError::NotAChd:
        return "not a CHD file";
    case ChdError::UnsupportedVersion:
        return "unsupported CHD version (only version 5 can be read)";
    case ChdError::InvalidHeader:
        return "invalid CHD header";
    case ChdError::ImageTooLarge:
        return "CHD image has more hunks than this reader supports";
    case ChdError::RequiresParent:
        return "CHD image needs a parent image, which is not supported";
    case ChdError::UnsupportedCodec:
        return "CHD image uses an unsupported compression codec";
    case ChdError::Truncated:
        return "CHD file is truncated";
    case ChdError::InvalidMap:
        return "invalid CHD hunk map";
    case ChdError::HunkOutOfRange:
        return "hunk number out of range";
    case ChdError::DecompressionError:
        return "hunk decompression failed";
    case ChdError::ChecksumMismatch:
        return "hunk data failed its CRC check";
    }
    return "unknown CHD error";
}

ChdFailure::ChdFailure(ChdError error)
    : std::runtime_error(std::string(ChdErrorText(error))), error_(error)
{
}

} // namespace cvn
