// A window on a file: the place of one piece of stream data.
//
// Windows in a document's temporary file have the file's place controller;
// such a window may grow up to the start of the next window, and a write that
// would pass it first moves the window's bytes to the end of the file. Windows
// on other files (the source file of a document, an output file) have no
// controller and grow freely.
//
// A window does not give its place back by itself: its owner calls FreePlace
// before it drops the window.
#pragma once

#include "Tsl/File.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class IFilePlaceControler;

// A length that is not known yet: the 32-bit all-ones value widened to 64 bits.
inline constexpr std::int64_t UnknownLength = 0xFFFFFFFF;

class CPartOfFile {
public:
    // A window in the controller's file (null is an internal error), placed at
    // `start` when it is 0 or more, else left unplaced until its first write.
    CPartOfFile(IFilePlaceControler* placeControler, std::int64_t start, std::int64_t length);
    // A window on a file without a controller (null is an internal error).
    CPartOfFile(Tsl::CBaseFile* file, std::int64_t start, std::int64_t length);
    CPartOfFile(const CPartOfFile&) = delete;
    CPartOfFile& operator=(const CPartOfFile&) = delete;
    ~CPartOfFile();

    Tsl::CBaseFile* GetFile() const noexcept { return m_file; }
    IFilePlaceControler* GetPlaceControler() const noexcept { return m_placeControler.Get(); }
    // Offset of the first byte in the file; -1 while unplaced.
    std::int64_t GetStart() const noexcept { return m_start; }
    bool IsPlaced() const noexcept { return m_start >= 0; }

    std::int64_t GetLength() const noexcept { return m_length; }
    // A negative length is an internal error; a length beyond the room moves
    // the window to the end of the file first. In the temporary file the
    // bytes added read as zeros.
    void SetLength(std::int64_t length);

    // The next byte to read or write, relative to the start.
    std::int64_t GetPosition() const noexcept { return m_position; }
    void SetPosition(std::int64_t position) noexcept { m_position = position; }

    // Reads up to `count` bytes at the position, never past the length, and
    // advances the position; an unplaced window reads nothing. Reading while
    // the length is UnknownLength is an internal error.
    int Read(void* buffer, int count);
    // Writes at the position (placing an unplaced window at the end of the
    // file, moving the window there when it has no room) and advances the
    // position; the length becomes the position.
    void Write(const void* buffer, int count);

    // Places the window at `start` (giving back the old place); the bytes are
    // not moved.
    void SetPlace(std::int64_t start);
    // Gives the place back; the window is unplaced afterwards.
    void FreePlace();
    // How far the window may grow from its start: UnknownLength when there is
    // no limit.
    std::int64_t GetAvailableLength() const;
    // Copies the window's bytes to the end of the file and takes its place
    // there; length and position stay.
    void MoveToFileEnd();

    // Bytes moved per step of a move.
    static constexpr int MoveChunkSize = 1024;

private:
    void SeekTo(std::int64_t offset);
    void FillWithZeros(std::int64_t from, std::int64_t to);

    Tsl::CPtr<IFilePlaceControler> m_placeControler;
    Tsl::CBaseFile* m_file;
    std::int64_t m_start = -1;
    std::int64_t m_length;
    std::int64_t m_position = 0;
};

} // namespace Quillon
