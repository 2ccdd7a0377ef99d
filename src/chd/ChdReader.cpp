#include "chd/ChdReader.h"

#include "chd/ChdFile.h"

#include <new>
#include <string>

namespace cvn {
namespace {

template <typename Action> ChdError Guarded(Action&& action)
{
    try {
        action();
        return ChdError::None;
    } catch (const ChdFailure& failure) {
        return failure.Code();
    } catch (const std::bad_alloc&) {
        return ChdError::OutOfMemory;
    }
}

} // namespace

void ChdFileCloser::operator()(ChdFile* chd) const noexcept
{
    delete chd;
}

ChdError chd_open(std::string_view path, ChdOpenMode mode, ChdHandle& handle)
{
    handle.reset();
    if (mode != ChdOpenMode::ReadOnly) {
        return ChdError::InvalidParameter;
    }
    return Guarded([&] { handle.reset(new ChdFile(std::string(path))); });
}

const ChdHeader& chd_get_header(const ChdFile& chd)
{
    return chd.Header();
}

ChdError chd_read(ChdFile& chd, uint32_t hunk, std::span<uint8_t> buffer)
{
    return Guarded([&] { chd.ReadHunk(hunk, buffer); });
}

void chd_close(ChdHandle& handle)
{
    handle.reset();
}

} // namespace cvn
