/* Time from a key press sent through XTest to the first damage of the screen that follows it
 * (the echoed character painted), for whatever window has the focus. Prints the median and the
 * 90th percentile in milliseconds over N presses: key_latency N */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int cmp(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* Waits for damage until `limit` ms from now; returns when the first one arrived, or -1. */
static double waitDamage(Display* d, int base, Damage damage, double limit)
{
    const double end = now() + limit;
    while (now() < end) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == base + XDamageNotify) {
                const double t = now();
                XDamageSubtract(d, damage, None, None);
                return t;
            }
        }
        usleep(100);
    }
    return -1;
}

static void drain(Display* d, int base, Damage damage)
{
    while (waitDamage(d, base, damage, 150) >= 0) { }
}

int main(int argc, char** argv)
{
    const int n = argc > 1 ? atoi(argv[1]) : 50;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    int base, error;
    if (!XDamageQueryExtension(d, &base, &error))
        return 1;
    Damage damage = XDamageCreate(d, DefaultRootWindow(d), XDamageReportNonEmpty);
    const KeyCode a = XKeysymToKeycode(d, XK_a);
    const KeyCode back = XKeysymToKeycode(d, XK_BackSpace);
    double* times = calloc((size_t)n, sizeof(double));
    int got = 0;
    drain(d, base, damage);
    for (int i = 0; i < n; ++i) {
        const double t0 = now();
        XTestFakeKeyEvent(d, a, True, CurrentTime);
        XTestFakeKeyEvent(d, a, False, CurrentTime);
        XFlush(d);
        const double t1 = waitDamage(d, base, damage, 1000);
        if (t1 >= 0)
            times[got++] = t1 - t0;
        drain(d, base, damage);
        XTestFakeKeyEvent(d, back, True, CurrentTime);
        XTestFakeKeyEvent(d, back, False, CurrentTime);
        XFlush(d);
        drain(d, base, damage);
    }
    if (!got)
        return 1;
    qsort(times, (size_t)got, sizeof(double), cmp);
    printf("%.2f %.2f\n", times[got / 2], times[(got * 9) / 10]);
    return 0;
}
