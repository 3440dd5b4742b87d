// Whole archives from memory, with and without a key: the listing, and every
// entry expanded (all methods) as the expander walks them, into a sink.
#include "archive/Compress.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ExpandAll(const uint8_t* data, size_t size, int32_t key) {
    TArchiveExpander expander;
    expander.Key = key;
    {
        TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
        TStringList list;
        try {
            expander.ListArchive(stream, list);
        } catch (const Exception&) {
        }
    }
    TReadOnlyMemoryStream stream(data, static_cast<int64_t>(size));
    try {
        TArchiveHeader header;
        std::string id, name;
        expander.ReadArchiveHeader(stream, header, id);
        int64_t done = 0;
        TEntryHeader entry;
        while (expander.ReadEntryHeader(stream, entry, name) && done < header.TotalSize) {
            if (entry.StoredSize < 0) break;  // our walk only goes forward
            if (entry.ExpandedSize > kFuzzCountLimit) {
                stream.Seek(entry.StoredSize, TSeekOrigin::Current);
            } else {
                NullStream out;
                expander.ExpandEntry(out, stream, entry.StoredSize, entry.ExpandedSize, entry.Checksum,
                                     entry.Method, id, entry.Lock);
            }
            done += entry.ExpandedSize;
        }
    } catch (const Exception&) {
        // Every way an archive can fail is one of the engine's named errors.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExpandAll(data, size, 0);
    ExpandAll(data, size, kFuzzKey);
    return 0;
}
