#pragma once
// What the benchmark's Windows programs share: their clock, their results file and GDI+ around
// their run.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/gdiplus_win.h"

// Milliseconds from the performance counter, step after step.
class Stopwatch {
  public:
    Stopwatch() {
        LARGE_INTEGER frequency{};
        ::QueryPerformanceFrequency(&frequency);
        ticksPerMs_ = static_cast<double>(frequency.QuadPart) / 1000.0;
        Restart();
    }
    void Restart() { ::QueryPerformanceCounter(&start_); }
    // Milliseconds since the last restart; restarts the watch for the next step.
    double Lap() {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        const double ms = static_cast<double>(now.QuadPart - start_.QuadPart) / ticksPerMs_;
        start_ = now;
        return ms;
    }

  private:
    double ticksPerMs_ = 1.0;
    LARGE_INTEGER start_{};
};

// A results file, written under another name and renamed, so that it appears only when it is
// complete. Its first line says what went wrong, when something did.
class ResultsFile {
  public:
    ResultsFile(const std::wstring& path, const std::string& error)
        : path_(path), part_(path + L".part"), file_(_wfopen(part_.c_str(), L"w")) {
        if (file_ != nullptr && !error.empty()) {
            std::fprintf(file_, "error: %s\n", error.c_str());
        }
    }
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    ~ResultsFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

    // Null when the file could not be made.
    FILE* Get() const { return file_; }

    // Closes the file and gives it its name; false when either fails.
    bool Publish() {
        if (file_ == nullptr) {
            return false;
        }
        std::fclose(file_);
        file_ = nullptr;
        return ::MoveFileExW(part_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    }

  private:
    std::wstring path_;
    std::wstring part_;
    FILE* file_;
};

// `run` with GDI+ started around it; what went wrong, or an empty text.
template <class Run>
std::string WithGdiplus(Run run) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        return "GDI+ did not start";
    }
    std::string error = run();
    Gdiplus::GdiplusShutdown(token);
    return error;
}

// The program's command line as the benchmark gives it: the results file, the number of rounds
// and `more` arguments after them; empty when they are not that, or the rounds are no positive
// number. The process is made system DPI aware, as the program is, so that it sees the same
// pixels.
inline std::vector<std::wstring> BenchArguments(int more) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::vector<std::wstring> arguments;
    if (argv != nullptr && argc == 3 + more && _wtoi(argv[2]) >= 1) {
        arguments.assign(argv + 1, argv + argc);
    }
    ::LocalFree(argv);
    ::SetProcessDPIAware();
    return arguments;
}
