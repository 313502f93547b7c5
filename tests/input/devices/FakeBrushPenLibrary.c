/* A stand-in for the brush pen sensor's library: the sixteen entries, and a contact script the
   test queues that a thread of the library's own plays, one post per sensor frame, as the real
   library does. Built twice: whole, and without WBP_SetMappingMatrix (FAKE_NO_MAPPING). */
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Plays queued sensor frames to the program from a thread of its own. FakeBrushPen_Queue copies
   records into a linked list, and play takes frames off its head and passes each to the callback
   with the frame itself as the handle, from which WBP_GetContactArray copies the records out. The
   list and its flags are guarded by one mutex, and one condition tells of both new work and
   finished work. The settings are plain variables which the setters store and the getters give
   back. The callback has to be set before frames are played, since a frame played without one is
   simply freed. */
typedef struct {
    double x, y, axis_l, axis_s, radian;
    int32_t lt_x, lt_y, width, height;
    int32_t id;
    double velo_x, velo_y;
    uint32_t time;
    int32_t age;
    int32_t ObjectType;
    int32_t Status;
    float score[6];
} contact_t;
/* The five doubles and four integers end at byte 56 and id at 60, so four bytes of padding put
   velo_x at 64; score starts at 96 and its six floats end at 120. The test's side copies raw
   records, so this layout must not shift. */
_Static_assert(sizeof(contact_t) == 120, "record size");
_Static_assert(offsetof(contact_t, velo_x) == 64 && offsetof(contact_t, score) == 96, "record layout");

typedef void (*post_t)(void* context, uint32_t count, void* handle);

typedef struct frame {
    struct frame* next;
    uint32_t count;
    contact_t contacts[];
} frame_t;

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
/* Both are null or neither is: play clears tail when it takes the last frame, so that the next
   append does not write to a freed one. */
static frame_t *head, *tail;
/* playing covers the time from taking a frame off the list until its callback has returned, when
   an empty list alone would look finished. */
static int running, playing;
static pthread_t thread;
static void* app_context;
static post_t app_post;
static double mapping[6] = {1, 0, 0, 0, 1, 0};
static double threshold = 200, recog_min, recog_max = 2047;
static uint64_t min_age;

static void* play(void* unused)
{
    (void)unused;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (running && !head) pthread_cond_wait(&changed, &lock);
        /* Stopping wins over queued frames: those left stay in the list and are played after the
           next start. */
        if (!running) break;
        frame_t* f = head;
        head = f->next;
        if (!head) tail = NULL;
        playing = 1;
        /* The lock is dropped for the callback, so that frames can be queued meanwhile without
           waiting for it. */
        pthread_mutex_unlock(&lock);
        /* The handle is good only until the callback returns, because the frame is freed right
           after. */
        if (app_post) app_post(app_context, f->count, f);
        free(f);
        pthread_mutex_lock(&lock);
        playing = 0;
        pthread_cond_broadcast(&changed);
    }
    pthread_mutex_unlock(&lock);
    return NULL;
}

void WBP_SetAppWindow(void* context, post_t post)
{
    app_context = context;
    app_post = post;
}
void WBP_Start(void)
{
    pthread_mutex_lock(&lock);
    /* A second start while running creates no second thread. */
    if (!running) {
        running = 1;
        pthread_create(&thread, NULL, play, NULL);
    }
    pthread_mutex_unlock(&lock);
}
void WBP_Stop(void)
{
    pthread_mutex_lock(&lock);
    const int was = running;
    running = 0;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    /* The join comes after the unlock because play needs the lock to see running cleared and
       leave. A callback under way is finished first. */
    if (was) pthread_join(thread, NULL);
}
void WBP_GetSensorSize(uint64_t* w, uint64_t* h)
{
    *w = 1920;
    *h = 1080;
}
int WBP_GetContactArray(void* handle, void* data, uint64_t size)
{
    const frame_t* f = handle;
    /* The smaller of room and records is copied: room for 4 with 6 records in the frame gives 4,
       and the return value says so. */
    const uint64_t n = size < f->count ? size : f->count;
    memcpy(data, f->contacts, n * sizeof(contact_t));
    return (int)n;
}
uint32_t WBP_GetContactDataBytesize(void) { return sizeof(contact_t); }
void WBP_SetSkipFrameNumber(uint64_t v) { (void)v; }
void WBP_SetStabilizationScale(double v) { (void)v; }
void WBP_SetMinAgeToSend(uint64_t v) { min_age = v; }
uint64_t WBP_GetMinAgeToSend(void) { return min_age; }
void WBP_SetBinarizationThreshold(double v) { threshold = v; }
double WBP_GetBinarizationThreshold(void) { return threshold; }
#ifndef FAKE_NO_MAPPING
void WBP_SetMappingMatrix(double a, double b, double c, double d, double e, double f)
{
    mapping[0] = a, mapping[1] = b, mapping[2] = c, mapping[3] = d, mapping[4] = e, mapping[5] = f;
}
#endif
void WBP_GetMappingMatrix(double* a, double* b, double* c, double* d, double* e, double* f)
{
    *a = mapping[0], *b = mapping[1], *c = mapping[2], *d = mapping[3], *e = mapping[4], *f = mapping[5];
}
void WBP_SetObjectRecognitionInputRange(double a, double b) { recog_min = a, recog_max = b; }
void WBP_GetObjectRecognitionInputRange(double* a, double* b) { *a = recog_min, *b = recog_max; }

/* ---- the test's side */

/* A contact with every field set: the centre, axes, angle, id, class and state given, the rest
   derived so that each field has a value of its own. */
void FakeBrushPen_MakeContact(void* out, double x, double y, double l, double s, double radian, int id, int type,
                              int status)
{
    contact_t c;
    /* Clearing the whole record also zeroes the padding, so the bytes copied out are defined
       throughout. */
    memset(&c, 0, sizeof c);
    c.x = x, c.y = y, c.axis_l = l, c.axis_s = s, c.radian = radian;
    /* The corner is cut to whole numbers before the shift: a centre of 100.7, 50.2 gives 95, 44. */
    c.lt_x = (int32_t)x - 5, c.lt_y = (int32_t)y - 6, c.width = 11, c.height = 13;
    c.id = id;
    c.velo_x = 0.25, c.velo_y = -0.5;
    c.time = 123456u;
    c.age = 7;
    c.ObjectType = type;
    c.Status = status;
    for (int k = 0; k < 6; ++k) c.score[k] = 0.1f * (float)(k + 1);
    memcpy(out, &c, sizeof c);
}

/* Queues one sensor frame of count records (120 bytes each). */
void FakeBrushPen_Queue(const void* records, uint32_t count)
{
    frame_t* f = malloc(sizeof(frame_t) + count * sizeof(contact_t));
    f->next = NULL;
    f->count = count;
    /* An empty frame is still queued and posted with a count of 0; records is not read then and
       may be null. */
    if (count) memcpy(f->contacts, records, count * sizeof(contact_t));
    pthread_mutex_lock(&lock);
    if (tail) tail->next = f;
    else head = f;
    tail = f;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
}

/* Waits until every queued frame was posted (1) or the time is up (0). */
int FakeBrushPen_WaitPlayed(int timeoutMs)
{
    struct timespec until;
    /* The condition has default attributes, so its timed wait measures against the realtime clock
       and takes an absolute time. */
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += timeoutMs / 1000;
    until.tv_nsec += (long)(timeoutMs % 1000) * 1000000L;
    /* Nanoseconds must stay below one second: 1500 ms started at .700 s gives 1.2 s of them, which
       becomes one more second and .200. */
    if (until.tv_nsec >= 1000000000L) until.tv_sec += 1, until.tv_nsec -= 1000000000L;
    pthread_mutex_lock(&lock);
    int rc = 0;
    while ((head || playing) && rc == 0) rc = pthread_cond_timedwait(&changed, &lock, &until);
    /* The answer comes from the state and not from rc, so a frame finished just at the deadline
       still counts as played. */
    const int done = !head && !playing;
    pthread_mutex_unlock(&lock);
    return done;
}

int FakeBrushPen_Running(void) { return running; }
void FakeBrushPen_Mapping(double* out) { memcpy(out, mapping, sizeof mapping); }
