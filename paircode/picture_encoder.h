#pragma once

#include <cstdint>

// Where the encoder gathers its codes while the flag area grows in front.
inline constexpr std::uint32_t kCodeGatherPosition = 9603;
// Largest picture whose flag area can never reach the gathered codes.
inline constexpr std::uint32_t kMaxEncodablePixels = 153568;

// Codes the index picture as runs, singles and pair references with their
// flag bits, header first, and returns the stream's length in elements.
// Returns 0 (an empty stream; a real stream is never shorter than 4) when the
// picture is refused: an element of 64 or more, more than 153,568 pixels, or
// an output array with fewer than 9603 + width * height elements.
std::uint32_t EncodePicture(const std::uint16_t* indices, std::uint16_t* output,
                            std::uint32_t outputCapacity, std::uint32_t width, std::uint32_t height);
