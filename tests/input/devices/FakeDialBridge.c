/* A stand-in for the rotary dial's bridge library, built in three ways: whole (its start
   succeeds and the dial takes control at once), FAKE_INIT_FAILS (its start answers a failure
   code) and FAKE_NO_STATE (the state entry is missing). Tests turn and press the dial through
   FakeDial_Turn and FakeDial_Click and read what the program called. */
#include <stdatomic.h>
#include <uchar.h>

#define EXPORT __attribute__((visibility("default")))

typedef int (*TGetProperty)(unsigned device, float* value);
typedef void (*TNotify)(void);

static TNotify Acquired, Lost;
static atomic_int Clicks, Inits, Finalizes, Registers;
static _Atomic float Delta;

EXPORT int Init(void* window, int multiThread)
{
    (void)window;
    (void)multiThread;
    atomic_fetch_add(&Inits, 1);
#ifdef FAKE_INIT_FAILS
    return (int)0x80004005u;
#else
    return 0;
#endif
}

EXPORT int SetRotationResolution(float resolution)
{
    (void)resolution;
    return 0;
}

#ifndef FAKE_NO_STATE
EXPORT void GetDialState(float* accDelta, int* clickCount, int* lastSelectedItem)
{
    *accDelta = atomic_exchange(&Delta, 0.0f);
    *clickCount = atomic_exchange(&Clicks, 0);
    *lastSelectedItem = -1;
}
#endif

EXPORT int Finalize(void)
{
    atomic_fetch_add(&Finalizes, 1);
    return 0;
}

EXPORT int RegisterCallback(TGetProperty getProperty, TNotify acquired, TNotify lost)
{
    float value = 0;
    atomic_fetch_add(&Registers, 1);
    Acquired = acquired;
    Lost = lost;
    if (getProperty) getProperty(0, &value);
    if (Acquired) Acquired(); /* the dial controls this program from the start */
    return 1;
}

EXPORT int AddMenuItem(const char16_t* pngFile, const char16_t* itemText, TNotify menuCallBack)
{
    (void)pngFile;
    (void)itemText;
    (void)menuCallBack;
    return 0;
}

/* The test's side. */
EXPORT void FakeDial_Click(void) { atomic_fetch_add(&Clicks, 1); }
EXPORT void FakeDial_Turn(float delta) { atomic_store(&Delta, delta); }
EXPORT int FakeDial_Inits(void) { return atomic_load(&Inits); }
EXPORT int FakeDial_Finalizes(void) { return atomic_load(&Finalizes); }
EXPORT int FakeDial_Registers(void) { return atomic_load(&Registers); }
