// The archive expander: reads a ZOAK archive from a stream, lists it, and
// expands its entries below a target directory with checksum verification.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/CodecFrame.h"
#include "archive/RunCodec.h"
#include "codecs/Decoders.h"
#include "framework/Classes.h"

ZOAK_EXCEPTION_CLASS(EInvalidHeader);                  // "Can't recognize compressed file header"
ZOAK_EXCEPTION_CLASS(EInvalidHeaderArchiveType);       // "Archive type must be caMulti"
ZOAK_EXCEPTION_CLASS(EUnrecognizedCompressionMethod);  // "Unrecognized compression method: "..."
ZOAK_EXCEPTION_CLASS(EInsufficientDiskSpace);          // "Not enough disk space to expand " + path
ZOAK_EXCEPTION_CLASS(EBadChecksum);                    // "Bad checksum during expansion -- data may be invalid"
ZOAK_EXCEPTION_CLASS(EInvalidKey);                     // "File locked -- valid key required"
// ELZHBadDecodeTable (codecs/Decoders.h) and EUnableToCompress (archive/CodecFrame.h)
// complete the engine's classes.

constexpr int kArchiveHeaderSize = 21;
constexpr int kEntryHeaderSize = 25;
constexpr uint8_t caMulti = 1;
constexpr int32_t kKeyFlagLocked = 2;

struct TArchiveHeader {
    uint8_t Magic[5];
    char MethodId[3];
    int32_t TotalSize;
    uint8_t ArchiveType;
    int32_t Reserved;
    int32_t KeyFlag;
};

struct TEntryHeader {
    int16_t NameLength;
    int32_t FileDate;
    int16_t Attributes;
    int32_t ExpandedSize;
    int32_t StoredSize;
    uint8_t Method;
    int32_t Checksum;
    int32_t Lock;
};

// Little-endian byte images of the two records.
void EncodeArchiveHeader(const TArchiveHeader& h, uint8_t out[kArchiveHeaderSize]);
TArchiveHeader DecodeArchiveHeader(const uint8_t in[kArchiveHeaderSize]);
void EncodeEntryHeader(const TEntryHeader& h, uint8_t out[kEntryHeaderSize]);
TEntryHeader DecodeEntryHeader(const uint8_t in[kEntryHeaderSize]);

extern const char* const MethodIds[5];  // "NON", "RLE", "LZH", "CUS", "LH5"

enum class TProcessMode { pmCompress, pmExpand };

using TFilenameCheckEvent = std::function<void(std::string& filepath, TProcessMode mode)>;
using TExpandEvent = std::function<void(TStream& dest, TStream& source, int32_t Sourcesize, int32_t Destsize,
                                        const std::string& CompressID, int32_t& checksum)>;
using TRecognizeEvent = std::function<void(const std::string& CompressID, bool& recognized)>;
using TCompressEvent = std::function<void(TStream& dest, TStream& source, std::string& CompressID,
                                          int32_t& Outputsize, int32_t& checksum)>;

// One entry of a listing; the list that receives it owns it.
class TCompressedFileInfo : public TObject {
public:
    int32_t FileDate = 0;
    int16_t Attributes = 0;
    int32_t ExpandedSize = 0;
    int32_t StoredSize = 0;
    uint8_t Method = 0;
    int32_t Checksum = 0;
    int32_t EntryOffset = 0;
    bool Locked = false;
};

class TArchiveExpander : public TComponent {
public:
    explicit TArchiveExpander(TComponent* owner = nullptr) : TComponent(owner) {}

    TCompressEvent OnCompress;
    TExpandEvent OnExpand;
    TFilenameCheckEvent OnCheckFile;
    TRecognizeEvent OnRecognize;
    TShowProgressEvent OnShowProgress;

    const std::string& TargetPath() const { return targetPath_; }
    void SetTargetPath(const std::string& value);
    bool MakeDirectories = false;
    bool ExceptionOnFileError = false;
    int32_t Key = 0;
    bool CheckSpaceBeforeExpand = false;

    void ListArchive(TStream& stream, TStringList& list);
    // With a list, expands only the entries it names and replaces its content
    // by the paths written; without one (nullptr), expands every entry.
    void ExpandArchive(TStream& stream, TStringList* list);
    void ExpandEntry(TStream& dest, TStream& source, int32_t StoredSize, int32_t ExpandedSize, int32_t Checksum,
                     uint8_t Method, const std::string& CompressID, int32_t Lock);
    int32_t FreeSpaceFor(const std::string& path);

    void ReadArchiveHeader(TStream& stream, TArchiveHeader& header, std::string& MethodId);
    bool ReadEntryHeader(TStream& stream, TEntryHeader& header, std::string& Name);
    int MethodIndexOf(const std::string& id);
    void FillDefaultHeader(TArchiveHeader& header, const std::string& id, int32_t totalSize, uint8_t archiveType);

private:
    std::string targetPath_;
};

// A new read-only stream over the "ZOAK" resource Name of ModuleName (the
// program itself when empty). Outside Windows, Name is a file holding the archive.
std::unique_ptr<TStream> OpenArchiveResource(const std::string& Name, const std::string& ModuleName);

// Creates dir and its missing parents; EInOutError when one cannot be made.
void CreateDirectoryChain(const std::string& dir);
// First string of list equal to name without regard to ASCII case.
bool NameInList(const TStringList& list, const std::string& name);
// True when a relative entry name has a ".." component that climbs above
// the directory it is expanded into.
bool NameClimbsAboveTarget(const std::string& name);
