// libzip, loaded when the editor first reads or writes a project rather than
// when it starts. libzip brings libcrypto with it (for encrypted archives, which
// the program never uses), and loading and relocating that costs the idle editor
// about 1.5 MiB though its first window opens no project.
//
// The functions of libzip that the program calls are defined here, in the
// program itself: the link resolves the library code's calls to them, and
// leaves libzip out of the program's needed libraries (it links with
// --as-needed). Each forwards to libzip's own function, found once, on its
// first call, in the library opened then. A function of libzip called
// elsewhere but not defined here makes the link keep libzip as before: the
// program then works the same, libzip loaded at start again.

#include <zip.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#ifndef PIXMOOR_LIBZIP_SONAME
#define PIXMOOR_LIBZIP_SONAME "libzip.so.4"
#endif

namespace {

// A library the program needs and cannot find is a broken installation, as a
// missing needed library would have been at start.
[[noreturn]] void missing(const char* what)
{
    std::fprintf(stderr, "pixmoor: %s (%s)\n", what, dlerror());
    std::abort();
}

void* library()
{
    static void* const handle = [] {
        void* opened = dlopen(PIXMOOR_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!opened)
            missing("cannot load " PIXMOOR_LIBZIP_SONAME);
        return opened;
    }();
    return handle;
}

template <class Function> Function resolve(const char* name)
{
    void* found = dlsym(library(), name);
    if (!found)
        missing(name);
    return reinterpret_cast<Function>(found);
}

} // namespace

// The function of libzip named `name`, with the parameter list `parameters`
// and the argument list `arguments` passing them on.
#define PIXMOOR_LIBZIP(result, name, parameters, arguments)                                                          \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto real = resolve<decltype(&name)>(#name);                                                     \
        return real arguments;                                                                                         \
    }

PIXMOOR_LIBZIP(int, zip_close, (zip_t * archive), (archive))
PIXMOOR_LIBZIP(void, zip_discard, (zip_t * archive), (archive))
PIXMOOR_LIBZIP(void, zip_error_fini, (zip_error_t * error), (error))
PIXMOOR_LIBZIP(void, zip_error_init, (zip_error_t * error), (error))
PIXMOOR_LIBZIP(int, zip_fclose, (zip_file_t * file), (file))
PIXMOOR_LIBZIP(zip_int64_t, zip_file_add,
    (zip_t * archive, const char* name, zip_source_t* source, zip_flags_t flags), (archive, name, source, flags))
PIXMOOR_LIBZIP(int, zip_file_set_mtime, (zip_t * archive, zip_uint64_t index, time_t when, zip_flags_t flags),
    (archive, index, when, flags))
PIXMOOR_LIBZIP(
    zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags), (archive, index, flags))
PIXMOOR_LIBZIP(zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t length), (file, buffer, length))
PIXMOOR_LIBZIP(zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags), (archive, flags))
PIXMOOR_LIBZIP(
    zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags), (archive, name, flags))
PIXMOOR_LIBZIP(zip_t*, zip_open_from_source, (zip_source_t * source, int flags, zip_error_t* error),
    (source, flags, error))
PIXMOOR_LIBZIP(int, zip_set_file_compression,
    (zip_t * archive, zip_uint64_t index, zip_int32_t method, zip_uint32_t level), (archive, index, method, level))
PIXMOOR_LIBZIP(zip_source_t*, zip_source_buffer, (zip_t * archive, const void* data, zip_uint64_t length, int freeData),
    (archive, data, length, freeData))
PIXMOOR_LIBZIP(zip_source_t*, zip_source_buffer_create,
    (const void* data, zip_uint64_t length, int freeData, zip_error_t* error), (data, length, freeData, error))
PIXMOOR_LIBZIP(int, zip_source_close, (zip_source_t * source), (source))
PIXMOOR_LIBZIP(void, zip_source_free, (zip_source_t * source), (source))
PIXMOOR_LIBZIP(void, zip_source_keep, (zip_source_t * source), (source))
PIXMOOR_LIBZIP(int, zip_source_open, (zip_source_t * source), (source))
PIXMOOR_LIBZIP(
    zip_int64_t, zip_source_read, (zip_source_t * source, void* buffer, zip_uint64_t length), (source, buffer, length))
PIXMOOR_LIBZIP(int, zip_source_stat, (zip_source_t * source, zip_stat_t* info), (source, info))
PIXMOOR_LIBZIP(int, zip_stat_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* info),
    (archive, index, flags, info))
PIXMOOR_LIBZIP(void, zip_stat_init, (zip_stat_t * info), (info))
