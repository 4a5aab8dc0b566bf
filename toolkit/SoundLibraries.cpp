// Loading libsndfile and ALSA's library at their first use, and finding their functions.
#include "SoundLibraries.h"

#include <dlfcn.h>

namespace quillby {

namespace {

// Opens the library and fills each function pointer from it; false with why on failure.
class Library {
public:
    // No destructor closes the handle, so the library stays loaded after this object is gone and
    // the function pointers taken from it stay valid.
    Library(const char* file, const char* package, std::string& problem)
        : Handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)), File(file), Package(package),
          Problem(problem) {
        if (Handle == nullptr) {
            Problem = std::string(file) + " is not installed, Debian's " + package;
        }
    }
    // The pointer's type comes from the table's field, which the cast follows; a name that does
    // not match its field would still compile. Without a handle the pointer is left null and the
    // constructor's message stands.
    template <typename Function> Library& Find(Function& function, const char* name) {
        function = nullptr;
        if (Handle != nullptr) {
            function = reinterpret_cast<Function>(dlsym(Handle, name));
            // The first missing name is the one reported: if sf_error and sf_close were both
            // absent, the text would name sf_error.
            if (function == nullptr && Problem.empty()) {
                Problem = std::string(File) + " has no " + name + ": install " + Package + " again";
            }
        }
        return *this;
    }
    // Any text in Problem counts as a failure, so the caller's string must be empty at the start.
    bool Complete() const { return Handle != nullptr && Problem.empty(); }

private:
    void* Handle;
    const char* File;
    const char* Package;
    std::string& Problem;
};

// ALSA writes its own lines on standard error for every failure; the sound's hint says it once.
void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

const SndfileFunctions* Sndfile(std::string& problem) {
    static std::string why;
    static SndfileFunctions functions;
    // Runs once, even if threads call together, and a failure is kept as well: later calls do not
    // try again. It writes to the two statics above, so they come first.
    static const bool loaded = Library("libsndfile.so.1", "libsndfile1", why)
                                   .Find(functions.OpenVirtual, "sf_open_virtual")
                                   .Find(functions.ReadFrames, "sf_readf_short")
                                   .Find(functions.Error, "sf_error")
                                   .Find(functions.ErrorText, "sf_strerror")
                                   .Find(functions.Close, "sf_close")
                                   .Complete();
    // Copied at every call, so a later caller also gets the reason; on success this empties
    // problem.
    problem = why;
    return loaded ? &functions : nullptr;
}

const AlsaFunctions* Alsa(std::string& problem) {
    static std::string why;
    static AlsaFunctions functions;
    // A lambda, so that setting the error handler belongs to the same one-time step as loading.
    static const bool loaded = [] {
        const bool complete = Library("libasound.so.2", "libasound2", why)
                                  .Find(functions.Open, "snd_pcm_open")
                                  .Find(functions.SetParameters, "snd_pcm_set_params")
                                  .Find(functions.NonBlocking, "snd_pcm_nonblock")
                                  .Find(functions.Write, "snd_pcm_writei")
                                  .Find(functions.Recover, "snd_pcm_recover")
                                  .Find(functions.Prepare, "snd_pcm_prepare")
                                  .Find(functions.Drop, "snd_pcm_drop")
                                  .Find(functions.Close, "snd_pcm_close")
                                  .Find(functions.ErrorText, "snd_strerror")
                                  .Find(functions.SetErrorHandler, "snd_lib_error_set_handler")
                                  .Complete();
        // In an incomplete table SetErrorHandler itself may be null.
        if (complete) {
            functions.SetErrorHandler(SilentAlsaError);
        }
        return complete;
    }();
    problem = why;
    return loaded ? &functions : nullptr;
}

} // namespace quillby
