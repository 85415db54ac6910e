#ifndef ZEPT_AUDIO_H
#define ZEPT_AUDIO_H

#include <stdint.h>

#include "ZEPT_begin.h"

/* The sample format word: the low byte is the width in bits (8 and 16 are handled). */
#define ZEPT_SAMPLE_MSB_FIRST 0x1000 /* 16-bit samples most significant byte first */
#define ZEPT_SAMPLE_SIGNED 0x8000    /* two's complement; clear: the top bit is inverted */

#define ZEPT_SAMPLE_U8 0x0008
#define ZEPT_SAMPLE_S8 0x8008
#define ZEPT_SAMPLE_U16LSB 0x0010
#define ZEPT_SAMPLE_S16LSB 0x8010
#define ZEPT_SAMPLE_U16MSB 0x1010
#define ZEPT_SAMPLE_S16MSB 0x9010

/* Unity gain for ZEPT_MixAudio. */
#define ZEPT_MIX_MAXVOLUME 128

struct ZEPT_AudioCVT;

/* One step of a plan: converts the data in cvt->buf, described by format, in place, then
 * calls the next filter of the plan with the format of what it left. */
typedef void (*ZEPT_AudioFilter)(struct ZEPT_AudioCVT *cvt, uint16_t format);

/* A conversion plan. The caller owns it, builds it with ZEPT_BuildAudioCVT and runs it with
 * ZEPT_ConvertAudio over buf, which must hold len * len_multiplier bytes. */
typedef struct ZEPT_AudioCVT {
    int32_t needed;               /* 1 if the plan holds a filter */
    uint16_t src_format;          /* format of the input */
    uint16_t dst_format;          /* format of the output */
    double rate_step;             /* input samples per output sample, for ZEPT_RateSLOW */
    uint8_t *buf;                 /* input on entry, output afterwards */
    int32_t len;                  /* input length in bytes */
    int32_t len_converted;        /* length of the data now in buf */
    int32_t len_multiplier;       /* buf holds len * len_multiplier bytes */
    double len_ratio;             /* output length / input length */
    ZEPT_AudioFilter filters[10]; /* in running order, ended by null */
    int32_t filter_index;         /* filters in the plan; while running, the running one */
} ZEPT_AudioCVT;

/* A NULL cvt is refused by ZEPT_BuildAudioCVT and ZEPT_ConvertAudio with -1 and a message
 * naming it. What stays the caller's to keep: buf holds len * len_multiplier bytes and
 * 0 <= len; a plan the caller fills itself holds valid filters, ended by a null slot (or
 * filling all ten); the filters, called on their own, get a valid cvt and buf and are not
 * checked. */

/* Fills cvt with the plan from one format, channel count and rate to another: 1 if a
 * conversion is needed, 0 if not. A request that would need more than 9 filters (or never
 * ends: a source of 0 channels, a rate of 0) is refused with -1 and a message, and leaves
 * an empty plan.
 * What the plan does not do, and does not report either:
 * - Rates change only by doubling and halving (rates compared in hundreds per second): the
 *   part of a ratio that is not a power of two gets no filter, so 44100 to 48000 Hz plans
 *   nothing and 11025 to 48000 Hz stops at 44100 Hz.
 * - Channel counts only double or halve: a count that cannot be reached so (2 to 3, 1 to 6)
 *   stays where the doubling or halving stops.
 * - A sample width other than 8 or 16 bits gets no width filter.
 * ZEPT_RateSLOW is never planned: a caller who needs another ratio sets rate_step and
 * places the filter in the plan itself. */
int ZEPT_BuildAudioCVT(ZEPT_AudioCVT *cvt, uint16_t src_format, uint8_t src_channels, int src_rate,
                       uint16_t dst_format, uint8_t dst_channels, int dst_rate);
/* Runs the plan over buf: 0, or -1 with a message when buf is null, when len *
 * len_multiplier is 2 GiB or more (refused before anything is written), or when one of the
 * filters below refused its data and ended the chain (ZEPT_RateSLOW's step, an output of
 * 2 GiB or more). A caller's own filter that ends the chain without handing on gives 0.
 * The output is len_converted bytes at buf. */
int ZEPT_ConvertAudio(ZEPT_AudioCVT *cvt);

/* Format filters. Those that double the data (ZEPT_Convert16LSB, ZEPT_Convert16MSB,
 * ZEPT_ConvertStereo, and ZEPT_RateMUL2 below) refuse 1 GiB or more of it the way
 * ZEPT_RateSLOW refuses its step. */
void ZEPT_ConvertEndian(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_ConvertSign(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_Convert8(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_Convert16LSB(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_Convert16MSB(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_ConvertStereo(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_ConvertMono(ZEPT_AudioCVT *cvt, uint16_t format);

/* Rate filters. ZEPT_RateSLOW steps through the input by rate_step; with a rate_step that
 * is not a positive number, or an output longer than 2^31 - 1 bytes, it leaves a message,
 * touches nothing, sets len_converted to 0 and ends the chain. */
void ZEPT_RateMUL2(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_RateDIV2(ZEPT_AudioCVT *cvt, uint16_t format);
void ZEPT_RateSLOW(ZEPT_AudioCVT *cvt, uint16_t format);

/* Adds len bytes of src into dst at volume / 128 (the product taken in 64 bits, so any
 * volume is exact), limited to the range of the open audio device's application format
 * (signed 16-bit LSB first when none is open). dst and src each hold len bytes; they are
 * either the same buffer (which mixes it with itself) or do not overlap. With a volume of 0
 * nothing is read; otherwise a NULL dst or src leaves a message naming it and no write. */
void ZEPT_MixAudio(uint8_t *dst, const uint8_t *src, uint32_t len, int volume);

#include "ZEPT_end.h"

#endif
