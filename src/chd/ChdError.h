#pragma once
// What the CHD reader refuses, the texts it gives, and the exception that
// carries them.

#include <stdexcept>
#include <string_view>

namespace cvn {

enum class ChdError
{
    None,
    InvalidParameter,
    OutOfMemory,
    FileNotFound,
    ReadError,
    NotAChd,
    UnsupportedVersion,
    InvalidHeader,
    ImageTooLarge,
    RequiresParent,
    UnsupportedCodec,
    Truncated,
    InvalidMap,
    HunkOutOfRange,
    DecompressionError,
    ChecksumMismatch,
};

std::string_view ChdErrorText(ChdError error);

class ChdFailure : public std::runtime_error
{
public:
    explicit ChdFailure(ChdError error);
    ChdError Code() const { return error_; }

private:
    ChdError error_;
};

} // namespace cvn
