// Pieces of the LZX encoder that the tests reach directly; MakeLzxEncoder (folder_encoder.h) is the
// way in for everything else.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zvpack::lzx {

// Translation size written in the header of folders whose first frame looks like x86 code. Calls
// whose absolute target lies below it are stored as absolute targets; it covers every position the
// translation can reach (32768 frames), so calls late in a large folder gain as much as early ones.
constexpr std::uint32_t kE8TranslationSize = 1u << 30;

// Whether a folder's first frame looks like x86 code: an MZ or x86 ELF header, or enough E8 bytes
// followed by small call displacements.
bool LooksLikeX86(const std::uint8_t* data, std::size_t size);

// Turns the relative call targets after E8 bytes of one frame into what the decoder turns back:
// `position` is the frame's offset in the folder. Frames of 10 bytes or fewer are left as they are.
void TranslateE8(std::uint8_t* data, std::size_t size, std::uint32_t position, std::uint32_t translationSize);

} // namespace zvpack::lzx
