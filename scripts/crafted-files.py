#!/usr/bin/env python3
"""The crafted-file table: small files that stand for huge ones, run through the
editor's open and import, the preview and the thumbnailer of one or more
builds, each under /usr/bin/time with a ceiling of time and of address space.

    python3 scripts/crafted-files.py [--work DIR] TREE [TREE...]

Each TREE is a source tree whose `build/` holds the release build of the
programs `pixmoor`, `pixmoor-preview` and `pixmoor-thumbnailer`. The files are
made once, by the last tree, with the generators the tests use
(tests/formats/HostileFiles.hpp, tests/pictures/CraftedPictures.hpp), so every
tree gets the same bytes. The editor and the preview stay open once a file is
shown, so each tree also gets two small probes built beside its programs from
its own libraries (compiled and linked with the very commands its programs'
`main.cpp` is): `probe open PROJECT` opens a project as the editor's File ▸
Open does and ends once the window has it or the alert is told; `probe import
PROJECT PICTURE` then imports a picture as File ▸ Import does and ends once
the import sheet is ready or an alert is shown; `preview-probe FILE` ends
once the preview window has loaded the file. The thumbnailer runs as itself.

Idle memory: each program with a tiny honest file. The table printed
(markdown) gives, for each file and program, the seconds, the CPU seconds
(user and system), the peak resident size and what the program said, one
column per tree.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

TIMEOUT_SECONDS = 120
ADDRESS_LIMIT_KIB = 8 * 1024 * 1024  # 8 GiB, so that no run takes the machine

GENERATE_CPP = r'''
// Writes the crafted files of the table into the folder given.
#include "formats/HostileFiles.hpp"
#include "formats/project/Project.hpp"
#include "pictures/CraftedPictures.hpp"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: generate FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using namespace hostile;
    namespace crafted = pixmoor::crafted;
    const auto write = [&](const char* name, const auto& bytes) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::printf("%s %zu\n", name, bytes.size());
    };
    write("arithmetic-after-junk.jpg", crafted::arithmeticJPEGAfterJunk(16384, 16384, 106));
    write("forty-frames.gif", crafted::flatFramesGIF(4096, 4096, 40));
    write("forty-frames.png", crafted::flatFramesAPNG(4096, 4096, 40));
    write("declaring-8192.webp", crafted::webp(8192, 8192));
    write("long-part-name-512MiB.pixmoor", longPartName(512 * MiB));
    write("long-part-name-2GiB.pixmoor", longPartName(2048 * MiB));
    write("unknown-key-300MiB.pixmoor", unknownKeyString(300 * MiB));
    write("phantom-map-cells.pixmoor", phantomMapCells(512 * MiB));
    write("digits-100MiB.pixmoor", digitsUnderAnUnknownKey(100 * MiB));
    write("long-names-1000.pixmoor", longPartNames(1000));
    write("long-names-4000.pixmoor", longPartNames(4000));
    write("long-paths-2000.pixmoor", longPartPaths(2000));
    write("long-keys-4000.pixmoor", longUnknownKeys(4000));
    write("dense-numbers.pixmoor", denseManifest(DenseAt::unknownList, "0", ",1", 4000));
    write("dense-strings.pixmoor", denseManifest(DenseAt::unknownList, "\"\"", ",\"a\"", 4000));
    write("dense-empty-lists.pixmoor", denseManifest(DenseAt::unknownList, "[]", ", [ ]", 4000));
    write("dense-keys.pixmoor", denseManifest(DenseAt::rootKeys, "", "\"k\": 0, ", 2000));
    write("dense-metatile-entries.pixmoor", denseManifest(DenseAt::metatileEntries, "0", ",0", 4000));
    write("dense-choices.pixmoor", denseManifest(DenseAt::choices, "\"\"", ",\"a\"", 4000));
    write("damaged-image-data.pixmoor", inProject(damagedImageData(1449, 120)));
    write("junk-after-manifest.pixmoor", junkAfterJson(false));
    write("junk-after-map.pixmoor", junkAfterJson(true));
    write("zip64-size-lie.pixmoor", zip64SizeLie(uint64_t(1) << 62, true));
    write("zip64-size-lie-local.pixmoor", zip64SizeLie(uint64_t(1) << 62, false));
    {
        // Crafted archives whose entries cost past their bytes.
        const uint64_t bound = pixmoor::PixmoorPNG::fileBound(pixmoor::ProjectFileLimits().documents);
        const Bytes png = smallDocumentPNG();
        write("overlapping-64-parts.pixmoor", overlappingParts(64, 1024));
        write("overlapping-512-parts.pixmoor", overlappingParts(512, 256));
        const uint64_t tail = bound + 1 - png.size();
        Bytes past = entryWithRepeats(png, Bytes(MiB, 0), tail / MiB, Bytes(tail % MiB, 0));
        wrongFirstEntryCrc(past);
        write("one-byte-past-the-bound.pixmoor", past);
        write("bound-filling-8-parts.pixmoor", partsWithTails(8, Bytes(MiB, 0), (bound - png.size()) / MiB));
    }
    // The honest project that gives each program's idle memory.
    write("honest-small.pixmoor", zip64SizeLie(0, true));
    return 0;
}
'''

PROBE_CPP = r'''
// The editor's open and import, as a command: `probe open PROJECT` opens the
// project into a window as the editor does; `probe import PROJECT PICTURE`
// then imports the picture into that window as the File menu's command does
// (until the import sheet is ready or an alert is shown). Prints what the
// program said; exits 0 when it opened or imported, 1 when it refused.
#include "app/panels/ImageImportFlow.hpp"
#include "app/panels/ImageImportSheet.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PixmoorApp.hpp"
#if __has_include("app/shell/QtPoolThreads.hpp")
#include "app/shell/QtPoolThreads.hpp"
#define PIXMOOR_PROBE_POOL_THREADS 1
#endif

#include <QApplication>
#include <QMessageBox>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>
#include <optional>

using namespace pixmoor;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
#ifdef PIXMOOR_PROBE_POOL_THREADS
    keepQtPoolThreads(); // as the editor's main() does, where it does
#endif
    QApplication::setOrganizationName(QStringLiteral("quenfold-probe"));
    QApplication::setApplicationName(QStringLiteral("PixmoorProbe"));
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        std::fputs("usage: probe open PROJECT | probe import PROJECT PICTURE\n", stderr);
        return 2;
    }
    const int ceilingMs = 600000;
    PixmoorApp app;
    bool opened = false;
    std::optional<QString> failed;
    QObject::connect(&app, &PixmoorApp::opened, [&] { opened = true; });
    QObject::connect(&app, &PixmoorApp::openFailed, [&](const QString&, const QString& error) { failed = error; });
    app.openFile(args[2]);
    if (!QTest::qWaitFor([&] { return opened || failed; }, ceilingMs))
        return 3;
    if (failed) {
        std::printf("open refused: %s\n", qUtf8Printable(*failed));
        return 1;
    }
    if (args[1] == QStringLiteral("open")) {
        std::printf("opened\n");
        return 0;
    }
    const QString picture = args.value(3);
    DocumentWindow* window = app.windows().front();
    ImageImportFlow flow(
        window, [](const PixelDocument&) {},
        [picture](QWidget*, const ImageImportFlow::Chosen& chosen) { chosen(picture); });
    flow.start();
    if (!QTest::qWaitFor([&] { return (flow.sheet() && !flow.sheet()->busy()) || flow.alert(); }, ceilingMs))
        return 3;
    if (flow.alert()) {
        std::printf("import refused: %s %s\n", qUtf8Printable(flow.alert()->text()),
            qUtf8Printable(flow.alert()->informativeText()));
        return 1;
    }
    std::printf("import sheet shown\n");
    return 0;
}
'''

PREVIEW_PROBE_CPP = r'''
// The preview program until its one window has loaded the file: prints the
// error's sentence (exit 1) or "shown" (exit 0).
#include "PreviewWindow.hpp"

#include <QApplication>
#include <QLabel>
#include <QtCore/qtestsupport_core.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pixmoor::setUpPreviewProgram();
    if (argc != 2) {
        std::fputs("usage: preview-probe FILE\n", stderr);
        return 2;
    }
    pixmoor::PreviewWindow window(QString::fromLocal8Bit(argv[1]));
    window.show();
    if (!QTest::qWaitFor([&] { return !window.isLoading(); }, 600000))
        return 3;
    if (window.errorText()) {
        std::printf("preview refused: %s\n", qUtf8Printable(window.errorText()->text()));
        return 1;
    }
    std::printf("shown\n");
    return 0;
}
'''

# (row, file, programs): "open" the editor's open, "import" the editor's
# import of a picture, "preview" and "thumbnailer".
PROJECT_PROGRAMS = ("open", "preview", "thumbnailer")
ROWS = [
    ("arithmetic-coded JPEG (SOF9) declaring 16384², 106 bytes of junk before SOF9",
        "arithmetic-after-junk.jpg", ("import",)),
    ("project whose part name is one string of 512 MiB", "long-part-name-512MiB.pixmoor", PROJECT_PROGRAMS),
    ("the same with a 2 GiB name", "long-part-name-2GiB.pixmoor", PROJECT_PROGRAMS),
    ("a 300 MiB value under a key the reader does not know", "unknown-key-300MiB.pixmoor", PROJECT_PROGRAMS),
    ("map declaring 4 × 3 cells that holds 100 M null cells", "phantom-map-cells.pixmoor", PROJECT_PROGRAMS),
    ("a 100 MiB run of digits under an unknown key", "digits-100MiB.pixmoor", PROJECT_PROGRAMS),
    ("1,000 part names of 1 MiB − 1", "long-names-1000.pixmoor", PROJECT_PROGRAMS),
    ("4,000 such names", "long-names-4000.pixmoor", PROJECT_PROGRAMS),
    ("2,000 \"file\" paths of 1 MiB − 1", "long-paths-2000.pixmoor", PROJECT_PROGRAMS),
    ("4,000 unknown keys of about 1 MiB", "long-keys-4000.pixmoor", PROJECT_PROGRAMS),
    ("4 GiB of `,1` under an unknown key", "dense-numbers.pixmoor", PROJECT_PROGRAMS),
    ("4 GiB of `,\"a\"` under an unknown key", "dense-strings.pixmoor", PROJECT_PROGRAMS),
    ("4 GiB of `, [ ]` under an unknown key", "dense-empty-lists.pixmoor", PROJECT_PROGRAMS),
    ("2 GiB of unknown keys `\"k\": 0, ` in the root", "dense-keys.pixmoor", PROJECT_PROGRAMS),
    ("4 GiB of a metatile's entries `,0`", "dense-metatile-entries.pixmoor", PROJECT_PROGRAMS),
    ("4 GiB of a tile property's choices `,\"a\"`", "dense-choices.pixmoor", PROJECT_PROGRAMS),
    ("project whose part has a damaged IDAT", "damaged-image-data.pixmoor", PROJECT_PROGRAMS),
    ("GIF of 40 frames of 4096²", "forty-frames.gif", ("import",)),
    ("APNG of 40 frames of 4096²", "forty-frames.png", ("import",)),
    ("WebP of 8192² of one colour (the tests' honest fixture)", "solid-8192.webp", ("import",)),
    ("WebP whose header declares 8192² over no image data", "declaring-8192.webp", ("import",)),
    ("manifest followed by a NUL byte and junk", "junk-after-manifest.pixmoor", PROJECT_PROGRAMS),
    ("map followed by a NUL byte and junk", "junk-after-map.pixmoor", PROJECT_PROGRAMS),
    ("ZIP64 extra fields: project.json inflates to 2⁶² bytes", "zip64-size-lie.pixmoor", PROJECT_PROGRAMS),
    ("the same, the local header telling the truth", "zip64-size-lie-local.pixmoor", PROJECT_PROGRAMS),
    ("64 parts whose entries overlap, each a whole PNG and a tail (1 GiB of zeros shared), CRC-32s right",
        "overlapping-64-parts.pixmoor", PROJECT_PROGRAMS),
    ("512 such parts over 256 MiB of zeros", "overlapping-512-parts.pixmoor", PROJECT_PROGRAMS),
    ("a part's PNG and zeros one byte past what a part's PNG holds (5,760,705,541 bytes), CRC-32 wrong",
        "one-byte-past-the-bound.pixmoor", PROJECT_PROGRAMS),
    ("8 parts, each a PNG and zeros up to what a part's PNG holds, CRC-32s right",
        "bound-filling-8-parts.pixmoor", PROJECT_PROGRAMS),
]
IDLE_ROWS = [
    ("idle: a tiny honest project", "honest-small.pixmoor", PROJECT_PROGRAMS),
    ("idle: a PNG of 40 × 40 (the tests' honest fixture)", "square-40.png", ("import",)),
]


def ninja_commands(build, target):
    out = subprocess.run(["ninja", "-C", build, "-t", "commands", target], check=True,
                         capture_output=True, text=True).stdout
    return out.splitlines()


def build_program(tree, work, target, source_text, name, extra_flags=()):
    """Compiles `source_text` with the command that compiles `target`'s main.cpp
    and links it with the command that links `target`."""
    build = os.path.join(tree, "build")
    commands = ninja_commands(build, target)
    compile_line = next(c for c in commands if re.search(r"-c \S*main\.cpp$", c))
    link_line = commands[-1]
    words = shlex.split(compile_line)
    main_object = words[words.index("-o") + 1]
    source = os.path.join(work, name + ".cpp")
    with open(source, "w") as out:
        out.write(source_text)
    obj = os.path.join(work, name + ".o")
    binary = os.path.join(work, name)
    words[words.index("-o") + 1] = obj
    words[words.index("-c") + 1] = source
    words = [w for w in words if w != "-Werror"] + list(extra_flags)
    subprocess.run(words, check=True, cwd=build)
    # The link line is a shell line (": && c++ ... && :").
    output = re.search(r" -o (\S+) ", link_line).group(1)
    link = link_line.replace(" -o %s " % output, " -o %s " % shlex.quote(binary), 1)
    link = link.replace(" %s " % main_object, " %s " % shlex.quote(obj), 1)
    subprocess.run(["bash", "-c", link], check=True, cwd=build)
    return binary


def run(command, work):
    """Runs `command` under the ceilings: (seconds, CPU seconds, peak KiB, exit code, what it said)."""
    timing = os.path.join(work, "time.txt")
    shell = "ulimit -v %d; exec /usr/bin/time -o %s -f '%%e %%M %%U %%S' timeout %d %s" % (
        ADDRESS_LIMIT_KIB, shlex.quote(timing), TIMEOUT_SECONDS, shlex.join(command))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(work, "config"))
    done = subprocess.run(["bash", "-c", shell], capture_output=True, text=True, env=env)
    seconds, cpu, kib = None, None, None
    with open(timing) as t:
        for line in t:
            m = re.match(r"^([0-9.]+) ([0-9]+) ([0-9.]+) ([0-9.]+)$", line.strip())
            if m:
                seconds, kib = float(m.group(1)), int(m.group(2))
                cpu = round(float(m.group(3)) + float(m.group(4)), 2)
    said = (done.stdout.strip().splitlines() or [""])[-1]
    if not said:
        errors = [l for l in done.stderr.strip().splitlines() if l.strip()]
        said = errors[-1] if errors else ""
    if done.returncode == 124:
        said = "timed out after %d s" % TIMEOUT_SECONDS
    elif done.returncode < 0 or done.returncode > 128:
        said = "killed by a signal (%d) %s" % (done.returncode, said)
    return seconds, cpu, kib, done.returncode, said[:160]


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default="/tmp/pixmoor-crafted")
    parser.add_argument("--only", help="run only the rows whose file name holds this")
    parser.add_argument("trees", nargs="+")
    options = parser.parse_args()
    work = options.work
    os.makedirs(work, exist_ok=True)
    files = os.path.join(work, "files")

    programs = {}
    for index, tree in enumerate(options.trees):
        tree = os.path.abspath(tree)
        here = os.path.join(work, "tree%d" % index)
        os.makedirs(here, exist_ok=True)
        if index == len(options.trees) - 1 and not os.path.exists(os.path.join(files, "square-40.png")):
            generate = build_program(tree, here, "pixmoor", GENERATE_CPP, "generate",
                                     ["-I" + os.path.join(tree, "tests")])
            subprocess.run([generate, files], check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            for fixture in ("solid-8192.webp", "square-40.png"):
                shutil.copy(os.path.join(tree, "tests/pictures/fixtures/honest", fixture), files)
        probe = build_program(tree, here, "pixmoor", PROBE_CPP, "probe")
        preview = build_program(tree, here, "pixmoor-preview", PREVIEW_PROBE_CPP, "preview-probe")
        thumbnailer = os.path.join(tree, "build", "thumbnail", "pixmoor-thumbnailer")
        honest = os.path.join(files, "honest-small.pixmoor")
        programs[tree] = {
            "open": lambda f, probe=probe: [probe, "open", f],
            "import": lambda f, probe=probe: [probe, "import", honest, f],
            "preview": lambda f, preview=preview: [preview, f],
            "thumbnailer": lambda f, t=thumbnailer, here=here: [t, "-s", "256", f, os.path.join(here, "thumb.png")],
        }

    trees = list(programs)
    print("| file | size | program | " + " | ".join(os.path.basename(t) for t in trees) + " |")
    print("|---|---|---|" + "---|" * len(trees))
    for row, name, kinds in IDLE_ROWS + ROWS:
        if options.only and options.only not in name:
            continue
        path = os.path.join(files, name)
        size = os.path.getsize(path)
        for kind in kinds:
            cells = []
            for tree in trees:
                seconds, cpu, kib, code, said = run(programs[tree][kind](path), work)
                cells.append("%s s (CPU %s s), %s MiB, exit %d (load %s): %s" % (
                    seconds, cpu, None if kib is None else round(kib / 1024), code, load(), said.replace("|", "/")))
            print("| %s | %s B | %s | %s |" % (row, size, kind, " | ".join(cells)), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
