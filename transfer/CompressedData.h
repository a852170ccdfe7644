#pragma once
// Recognizes file contents that are compressed already (gzip, PNG, JPEG, zip and the like), so
// that an import does not spend a deflate run on data that deflate cannot shrink: such data
// stays plain after trying anyway, and on archives of many small files trying took a quarter
// of the import's compression time.
#include <cstddef>
#include <cstdint>

namespace varnex {

/// True when `data` begins like a compressed format and deflate's quickest level cannot shrink
/// a sample of it much, so that compressing it could not save the fifth a kept result must
/// save. False for anything else, which is then compressed and judged as usual.
[[nodiscard]] bool LooksCompressedAlready(const uint8_t* data, size_t size);

}  // namespace varnex
