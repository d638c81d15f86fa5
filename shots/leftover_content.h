#pragma once
// What tells a temporary shot file of this program from another program's file under a name
// of the same form: its content. The writers put their image's signature first and hand every
// write straight to the file in order, so a file of theirs, finished or cut short by a kill at
// any moment, is empty or begins with the signature of its format. A power loss can leave
// more: the file system may have recorded the file's length and none of the writes that filled
// it, and the file then reads as zeros from its first byte to its last.

#include <cstddef>
#include <cstdint>
#include <string>

// The most bytes of the signature that decide a file which is not all zeros.
constexpr size_t LEFTOVER_BYTES_LOOKED_AT = 8;

// The format a temporary shot name is written in (FORMAT_PNG, FORMAT_JPEG) by its extension
// before ".tmp"; -1 for a name that is not one.
int32_t FormatOfTemporaryShotName(const std::wstring& name);

// Reads a temporary shot file of a format from its first byte on, in pieces of any size, and
// judges whether the program's writer can have left it: empty, the start of the format's
// signature (all of it when the file is that long), or zeros and nothing else. The signature
// decides within its first bytes; only a file that begins with a zero is read on, to its end
// or to its first byte that is not zero.
class LeftoverJudge {
  public:
    explicit LeftoverJudge(int32_t format);

    // Takes the next bytes of the file; false once the judgement no longer depends on what
    // follows, so that the rest need not be read.
    bool Take(const uint8_t* bytes, size_t size);

    // The judgement of a file whose bytes were all taken, or once Take answered false.
    bool WrittenByTheProgram() const;

  private:
    enum class Reading { Signature, Zeros, Programs, Others };
    int32_t format_;
    Reading reading_;
    size_t taken_ = 0;
};

// The judgement of LeftoverJudge on a whole file held in memory.
bool LooksWrittenByTheProgram(int32_t format, const uint8_t* bytes, size_t size);
