// Hardware diagnostics and PXI trigger routing.
#pragma once

namespace tolcore {

// Routes PXI trigger line inLine to the card's input and the card's output to outLine (both 0..7,
// else codes.paramError) through the trigger-routing shift register. 0.
int setTriggerRouting(int nDmm, int inLine, int outLine);
// The routing byte last shifted out (outLine * 8 + inLine).
int lastTriggerRouting();

// Guard-crossing diagnostics: mode 0 scratch test with walking ones; 1 toggle the loop count times;
// 2 send 0x55 count times; 3 ping count times; 4 echo every byte 4..255 through the loop; 5 echo words
// through the fast channel (fast-channel type only); other modes codes.paramError.
int GrdXingTest(int nDmm, int count, int mode);

} // namespace tolcore
