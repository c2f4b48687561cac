// Writes a test signal in real time into a named pipe, for an ALSA capture device that reads its
// samples from that pipe: 32-bit float, little-endian, interleaved stereo at 48 kHz. The writes
// pace the reader, so the application hears the signal at the speed a sound card would give it.
//
// The signal is a sine gliding up and down between 100 Hz and 6.4 kHz over four seconds over a
// little noise, so its spectrum moves visibly from one second to the next.
//
// The device is opened and closed several times while an application scans it; each close
// breaks the pipe, so the writer opens it again and carries on. It runs until it is killed
// (SIGTERM's default action: a handler would only be restarted into the blocking open).
//   TestSignal <pipe>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int channels = 2;
constexpr int framesPerWrite = 480;  // 10 ms
constexpr double twoPi = 6.283185307179586;

class Signal
{
public:
    void fill (std::vector<float>& interleaved)
    {
        for (int i = 0; i < framesPerWrite; ++i)
        {
            // A triangle in log-frequency: 100 Hz -> 6.4 kHz -> 100 Hz every 4 s.
            const double cycle = std::fmod (time, 4.0) / 2.0;
            const double octaves = 6.0 * (cycle < 1.0 ? cycle : 2.0 - cycle);
            phase = std::fmod (phase + twoPi * 100.0 * std::exp2 (octaves) / sampleRate, twoPi);
            time += 1.0 / sampleRate;

            const auto tone = (float) (0.4 * std::sin (phase));
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = tone + 0.02f * noise();
        }
    }

private:
    float noise()
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 8388608.0f - 1.0f;
    }

    double time = 0.0, phase = 0.0;
    std::uint32_t state = 12345u;
};

bool writeAll (int fd, const std::vector<float>& samples)
{
    auto* bytes = reinterpret_cast<const char*> (samples.data());
    size_t left = samples.size() * sizeof (float);
    while (left > 0)
    {
        const auto written = ::write (fd, bytes, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        left -= (size_t) written;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <pipe>\n", argv[0]);
        return 2;
    }

    std::signal (SIGPIPE, SIG_IGN);

    Signal signal;
    std::vector<float> block ((size_t) (framesPerWrite * channels));
    const auto period = std::chrono::microseconds ((long) (1.0e6 * framesPerWrite / sampleRate));

    for (;;)
    {
        // Blocks until the device opens the pipe for reading.
        const int fd = ::open (argv[1], O_WRONLY);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            std::perror ("open");
            return 1;
        }

        auto due = std::chrono::steady_clock::now();
        for (;;)
        {
            signal.fill (block);
            if (! writeAll (fd, block))
                break;  // the reader closed the pipe
            due += period;
            std::this_thread::sleep_until (due);
        }
        ::close (fd);
    }
}
