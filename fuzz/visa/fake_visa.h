// A VISA layer for the instrument drivers whose instrument answers with bytes from the fuzzer.
// Each read returns the bytes up to and including the next line feed (the termination
// character), at most the count asked for (then VI_SUCCESS_MAX_CNT, the rest left for the next
// read); once the bytes run out every read times out, as a silent instrument does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fakevisa {

// The instrument's answers for the next session; the bytes must outlive it.
void answer_with(const std::uint8_t* data, std::size_t size);

} // namespace fakevisa
