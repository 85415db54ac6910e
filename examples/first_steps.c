/* ZEPT from C: the timer brought up, a short sound converted by a plan and mixed, work
 * handed to a thread through a mutex and a condition variable, and the library shut down.
 * Every call that can fail is checked; C11 and the public header only. */
#include "ZEPT.h"

#include <stdio.h>
#include <stdlib.h>

enum { FRAMES = 32 };

/* What the main thread hands the worker, guarded by lock. */
struct job {
    ZEPT_Mutex *lock;
    ZEPT_Cond *changed;     /* signalled when ready or done is set */
    const uint8_t *samples; /* signed 16-bit, least significant byte first */
    int count;
    int ready;
    int done;
    int peak;
};

static int fail(const char *what)
{
    fprintf(stderr, "%s failed: %s\n", what, ZEPT_GetError());
    return 0;
}

/* The worker waits for its samples, finds their peak and says it is done. */
static int find_peak(void *data)
{
    struct job *job = data;
    if (ZEPT_mutexP(job->lock) != 0) {
        return -1;
    }
    while (!job->ready) {
        if (ZEPT_CondWait(job->changed, job->lock) != 0) {
            ZEPT_mutexV(job->lock);
            return -1;
        }
    }
    for (int i = 0; i < job->count; ++i) {
        int level = abs((int16_t)(job->samples[2 * i] | job->samples[2 * i + 1] << 8));
        if (level > job->peak) {
            job->peak = level;
        }
    }
    job->done = 1;
    int signalled = ZEPT_CondSignal(job->changed);
    int unlocked = ZEPT_mutexV(job->lock);
    return signalled == 0 && unlocked == 0 ? 0 : -1;
}

/* A ramp of unsigned 8-bit mono samples at 11025 Hz becomes signed 16-bit stereo at
 * 22050 Hz, then is mixed at half volume into out (FRAMES * 4 bytes). */
static int convert_and_mix(uint8_t *out)
{
    ZEPT_AudioCVT cvt;
    if (ZEPT_BuildAudioCVT(&cvt, ZEPT_SAMPLE_U8, 1, 11025, ZEPT_SAMPLE_S16LSB, 2, 22050) != 1) {
        return fail("ZEPT_BuildAudioCVT");
    }
    cvt.len = FRAMES / 2;
    cvt.buf = malloc((size_t)cvt.len * (size_t)cvt.len_multiplier);
    if (cvt.buf == NULL) {
        fprintf(stderr, "out of memory\n");
        return 0;
    }
    for (int i = 0; i < cvt.len; ++i) {
        cvt.buf[i] = (uint8_t)(128 + 8 * i);
    }
    int ok = ZEPT_ConvertAudio(&cvt) == 0 || fail("ZEPT_ConvertAudio");
    if (ok) {
        printf("converted %d bytes into %d (%d filters)\n", (int)cvt.len, (int)cvt.len_converted,
               (int)cvt.filter_index);
        ZEPT_MixAudio(out, cvt.buf, (uint32_t)cvt.len_converted, ZEPT_MIX_MAXVOLUME / 2);
    }
    free(cvt.buf);
    return ok;
}

/* Hands the samples to a worker thread and waits until it is done. */
static int peak_in_thread(const uint8_t *samples, int count, int *peak)
{
    struct job job = {.samples = samples, .count = count};
    job.lock = ZEPT_CreateMutex();
    job.changed = ZEPT_CreateCond();
    if (job.lock == NULL || job.changed == NULL) {
        ZEPT_DestroyCond(job.changed);
        ZEPT_DestroyMutex(job.lock);
        return fail("creating the lock");
    }
    int ok = 0;
    ZEPT_Thread *worker = ZEPT_CreateThread(find_peak, &job);
    if (worker == NULL) {
        fail("ZEPT_CreateThread");
    } else {
        ok = ZEPT_mutexP(job.lock) == 0 || fail("ZEPT_mutexP");
        if (ok) {
            job.ready = 1;
            ok = ZEPT_CondSignal(job.changed) == 0 || fail("ZEPT_CondSignal");
            while (ok && !job.done) {
                ok = ZEPT_CondWait(job.changed, job.lock) == 0 || fail("ZEPT_CondWait");
            }
            ok = (ZEPT_mutexV(job.lock) == 0 || fail("ZEPT_mutexV")) && ok;
        }
        int status = -1;
        ZEPT_WaitThread(worker, &status);
        ok = ok && (status == 0 || fail("the worker"));
    }
    ZEPT_DestroyCond(job.changed);
    ZEPT_DestroyMutex(job.lock);
    *peak = job.peak;
    return ok;
}

int main(void)
{
    if (ZEPT_Init(ZEPT_INIT_TIMER) != 0) {
        fail("ZEPT_Init");
        return 1;
    }
    const ZEPT_Version *version = ZEPT_Linked_Version();
    printf("ZEPT %d.%d.%d, timer up\n", version->major, version->minor, version->patch);

    uint8_t mixed[FRAMES * 4] = {0}; /* stereo frames of signed 16-bit samples */
    int peak = 0;
    int ok = convert_and_mix(mixed) && peak_in_thread(mixed, FRAMES * 2, &peak);
    if (ok) {
        printf("peak of the mix, found by a worker thread: %d\n", peak);
    }
    ZEPT_Quit();
    return ok ? 0 : 1;
}
