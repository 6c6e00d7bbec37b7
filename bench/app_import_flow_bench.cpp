// The picture import as the window runs it: a 100-frame GIF and a 6000 × 4000
// photo (both made here) are chosen, read and decoded, shown in the import
// sheet, and converted once for each of a series of setting changes. The
// figure is the longest stall of the window's event loop meanwhile, from a
// 1 ms timer's gaps. Beside it, from the same run: the longest stall of the
// idle loop (what the timer itself shows), and decoding the same file on the
// GUI thread, which is the stall the window would see without background work.
#include "BenchApplication.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/panels/ImageImportFlow.hpp"
#include "app/panels/ImageImportSheet.hpp"

#include "../tests/pictures/PictureSamples.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace pixmoor;

namespace {

using bench::application;

// An animated GIF of 256 colours, its image data stored without compression.
std::vector<uint8_t> animatedGIF(int width, int height, int frames)
{
    std::vector<std::array<uint8_t, 3>> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({ uint8_t(i), uint8_t((i * 5) & 255), uint8_t(255 - i) });
    std::vector<samples::GIFFrame> gifFrames;
    for (int frame = 0; frame < frames; ++frame) {
        samples::GIFFrame& f = gifFrames.emplace_back();
        f.delayHundredths = 4;
        f.disposal = 1;
        f.indices.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double wave = std::sin((x + frame * 3) * 0.05) * std::cos((y - frame * 2) * 0.04);
                f.indices.push_back(uint8_t(int(128 + 120 * wave) + ((x * 7 + y * 13) & 7)));
            }
    }
    return samples::gif(width, height, palette, gifFrames);
}

// Broad gradients with a soft shape and per-pixel noise, as in a photograph.
QByteArray photoJPEG(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double u = double(x) / width, v = double(y) / height;
            const double shape = 0.5 + 0.5 * std::sin(u * 9.0 + std::cos(v * 7.0) * 2.0);
            const int noise = int(state % 17) - 8;
            auto channel = [&](double value) { return std::clamp(int(value * 255.0) + noise, 0, 255); };
            line[x] = qRgb(
                channel(u * 0.8 + shape * 0.2), channel(v * 0.6 + shape * 0.4), channel((1.0 - u) * 0.5 + shape * 0.5));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        throw std::runtime_error("cannot write the photo");
    return bytes;
}

struct Pictures {
    QTemporaryDir folder;
    QString gif;
    QString photo;
};

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the picture");
    return path;
}

const Pictures& pictures()
{
    static const Pictures made = [] {
        Pictures p;
        const auto gif = animatedGIF(320, 240, 100);
        p.gif = writeFile(p.folder, QStringLiteral("animation.gif"),
            QByteArray(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size())));
        p.photo = writeFile(p.folder, QStringLiteral("photo.jpg"), photoJPEG(6000, 4000));
        return p;
    }();
    return made;
}

// The gaps between the ticks of a 1 ms timer on the GUI thread.
class StallMonitor {
public:
    StallMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMilliseconds() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Runs the event loop until `done` holds (checked each millisecond).
void waitUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    if (!done())
        throw std::runtime_error("timed out");
}

void idleLoop(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        StallMonitor monitor;
        monitor.start();
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() >= 500; });
        state.counters["longest_stall_ms"] = monitor.longestMilliseconds();
    }
}

void decodeOnGuiThread(benchmark::State& state, bool photo)
{
    application();
    const QString path = photo ? pictures().photo : pictures().gif;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto picture = ImageImportFlow::decodeFile(path);
        if (!picture)
            throw std::runtime_error("cannot decode");
        benchmark::DoNotOptimize(picture->frames.data());
        state.counters["longest_stall_ms"] = double(clock.nsecsElapsed()) / 1e6;
    }
}

// The whole flow with the program's threads: choose, decode, the first
// conversion, then one conversion for each setting change, waiting for each.
void importFlow(benchmark::State& state, bool photo, TargetMode mode)
{
    application();
    const QString path = photo ? pictures().photo : pictures().gif;
    for (auto _ : state) {
        QWidget host;
        host.resize(800, 600);
        host.show();
        NewDocumentChoice choice;
        choice.machine = Machine::next;
        choice.format = CanvasFormat(mode, mode.width(), mode.height(), true);
        int imported = 0;
        ImageImportFlow flow(
            &host, [&](const PixelDocument&) { ++imported; },
            [&](QWidget*, ImageImportFlow::Chosen chosen) { chosen(path); }, {}, [&] { return choice; });
        StallMonitor monitor;
        monitor.start();
        flow.start();
        waitUntil([&] { return flow.sheet() != nullptr; });
        ImageImportSheet* sheet = flow.sheet();
        int conversions = 0;
        auto settle = [&] {
            waitUntil([&] { return !sheet->busy(); });
            ++conversions;
        };
        settle();
        auto* width = sheet->findChild<QSpinBox*>(QStringLiteral("Import width stepper"));
        auto* height = sheet->findChild<QSpinBox*>(QStringLiteral("Import height stepper"));
        // The segment titled `title` of the segmented picker `picker`.
        auto button = [&](const char* picker, const char* title) {
            auto* segments = sheet->findChild<SegmentedControl*>(QString::fromLatin1(picker));
            for (int index = 0; index < segments->count(); ++index)
                if (segments->button(index)->text() == QString::fromLatin1(title))
                    return segments->button(index);
            throw std::runtime_error("no such segment");
        };
        // Held steppers: several changes in a row, each stopping the one before.
        for (int step = 0; step < 5; ++step)
            width->stepDown();
        settle();
        width->setValue(320);
        settle();
        height->setValue(256);
        settle();
        button("Import placement", "Fill")->click();
        settle();
        button("Import scaling", "Smooth")->click();
        settle();
        button("Import placement", "Actual size")->click();
        settle();
        auto* modes = sheet->findChild<QComboBox*>(QStringLiteral("Import mode"));
        const int spectrumRow = modes->findText(QStringLiteral("ULA · 256×192, 8×8 attributes"));
        modes->setCurrentIndex(spectrumRow);
        emit modes->activated(spectrumRow);
        settle();
        sheet->findChild<QAbstractButton*>(QStringLiteral("Import confirm"))->click();
        state.counters["longest_stall_ms"] = monitor.longestMilliseconds();
        state.counters["conversions"] = conversions;
        if (imported != 1)
            throw std::runtime_error("nothing imported");
    }
}

} // namespace

BENCHMARK(idleLoop)->Name("idle event loop (baseline)")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOnGuiThread, gif, false)
    ->Name("decode 100-frame GIF on the GUI thread (baseline)")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFlow, gif, false, TargetMode::next320)
    ->Name("import flow, 100-frame GIF, next320")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodeOnGuiThread, photo, true)
    ->Name("decode 6000x4000 photo on the GUI thread (baseline)")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importFlow, photo, true, TargetMode::next320)
    ->Name("import flow, 6000x4000 photo, next320")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
