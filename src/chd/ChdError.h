#pragma once
// Result codes of the CHD reader, their texts, and the exception that carries
// a code inside the reader until a chd_ call turns it back into a result.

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

std::string_view chd_error_string(ChdError error);

class ChdFailure : public std::runtime_error
{
public:
    explicit ChdFailure(ChdError error);
    ChdError Code() const { return error_; }

private:
    ChdError error_;
};

} // namespace cvn
