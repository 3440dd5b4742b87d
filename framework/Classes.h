// Portable base classes: objects, byte streams and string lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/SysUtils.h"

class TObject {
public:
    virtual ~TObject() = default;
};

// A component owns the components created with it as owner and frees them,
// newest first, when it is freed: components with an owner live on the heap.
// Free() (and the owner) runs BeforeDestruction while the object is still
// whole; a plain delete skips it. Without an owner, the creator frees it.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {
        if (owner_) owner_->components_.push_back(this);
    }
    ~TComponent() override {
        DestroyComponents();
        if (owner_) owner_->RemoveComponent(this);
    }
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_[i]; }

    void Free() {
        BeforeDestruction();
        delete this;
    }
    // Frees the owned components, newest first.
    void DestroyComponents() {
        while (!components_.empty()) components_.back()->Free();
    }

    std::string Name;

protected:
    virtual void BeforeDestruction() {}

private:
    void RemoveComponent(TComponent* c) {
        for (size_t i = components_.size(); i-- > 0;)
            if (components_[i] == c) {
                components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

enum class TSeekOrigin { Beginning, Current, End };

// A seekable byte stream. Read returns how many bytes came; a position past
// the end is allowed and makes later reads return nothing.
class TStream : public TObject {
public:
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
    virtual int64_t Size();

    // Whole or EReadError / EWriteError ("Stream read error", "Stream write error").
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source (whole or EReadError); count 0 copies nothing.
    void CopyFrom(TStream& source, int64_t count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// A read-only stream over bytes it does not own (a loaded resource, a buffer).
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, int64_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return size_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// An ordered list of strings, each with an optional object that the list owns.
class TStringList : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const { return items_[i].text; }
    const std::string& Strings(int i) const { return items_[i].text; }
    void SetString(int i, std::string s) { items_[i].text = std::move(s); }
    TObject* Objects(int i) const { return items_[i].object.get(); }

    int Add(std::string s) { return AddObject(std::move(s), nullptr); }
    int AddObject(std::string s, std::unique_ptr<TObject> object);
    void Insert(int index, std::string s);
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Index of the first string equal to s without regard to ASCII case, or -1.
    int IndexOf(const std::string& s) const;

    // Text file access: lines ended by CR LF (LF alone is accepted on reading).
    std::string Text() const;
    void SetText(const std::string& text);

private:
    struct Item {
        std::string text;
        std::unique_ptr<TObject> object;
    };
    std::vector<Item> items_;
};

// ASCII-only case folding, as names in archives and on Windows compare.
std::string UpperCase(std::string s);
bool SameText(const std::string& a, const std::string& b);
