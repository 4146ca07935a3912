// Branch converters for executable code: they turn the relative targets of
// branch and call instructions into absolute addresses (encoding) and back
// (decoding), so that repeated calls to one function become repeated byte
// strings that a compressor finds.
//
// Every converter works in place on `data[0..size)`, where `ip` is the
// position of data[0] in the whole stream (targets are relative to it), and
// returns the count of bytes it has finished. Bytes after that count may hold
// the start of an instruction that continues past the end of the buffer; the
// caller hands them in again, in front of the following data, with
// ip + returned count. At the very end of a stream those last bytes stay as
// they are. The byte streams produced are the same as those of liblzma's
// filters of the same names, whatever the sizes of the pieces.
#pragma once

#include <cstdint>

// x86 (32- and 64-bit): E8 (CALL) and E9 (JMP) with a 32-bit operand. The
// decision for one opcode depends on opcodes found up to 3 bytes earlier, so
// `*state` carries those between calls: start a stream with *state = 0. At
// most 4 bytes are left unfinished; fewer than 5 bytes give 0.
uint32_t X86Convert(uint8_t *data, uint32_t size, uint32_t ip, uint32_t *state,
                    bool encoding);

// Converters that look at aligned instruction words only; they need no state.
// A tail shorter than one instruction (4 bytes; 2-byte steps over 4-byte
// words for ARM-Thumb; 16-byte bundles for IA-64) is left unfinished.
uint32_t PpcConvert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding);
uint32_t Ia64Convert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding);
uint32_t ArmConvert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding);
uint32_t ArmThumbConvert(uint8_t *data, uint32_t size, uint32_t ip,
                         bool encoding);
uint32_t SparcConvert(uint8_t *data, uint32_t size, uint32_t ip,
                      bool encoding);
