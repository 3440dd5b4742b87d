// The base exception class and the framework's own error classes. Every error
// of the system is one of these, carrying a fixed, user-visible message.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

#define ZOAK_EXCEPTION_CLASS(Name)                                   \
    class Name : public Exception {                                  \
    public:                                                          \
        explicit Name(std::string message) : Exception(std::move(message)) {} \
    }

// Stream and resource errors.
ZOAK_EXCEPTION_CLASS(EStreamError);
ZOAK_EXCEPTION_CLASS(EReadError);      // "Stream read error"
ZOAK_EXCEPTION_CLASS(EWriteError);     // "Stream write error"
ZOAK_EXCEPTION_CLASS(EFCreateError);   // "Cannot create file %s"
ZOAK_EXCEPTION_CLASS(EFOpenError);     // "Cannot open file %s"
ZOAK_EXCEPTION_CLASS(EResNotFound);    // "Resource %s not found"
ZOAK_EXCEPTION_CLASS(EConvertError);
ZOAK_EXCEPTION_CLASS(ERegistryException);
ZOAK_EXCEPTION_CLASS(EOutOfResources);

// An operating-system error that carries the system's error code.
class EInOutError : public Exception {
public:
    EInOutError(std::string message, int32_t errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int32_t ErrorCode;
};

// "%s" replaced by arg: the framework's messages are formats of this kind.
std::string FormatMessage1(const char* format, const std::string& arg);
