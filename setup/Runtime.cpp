// setup.exe ships as one small program. The C++ runtime's own error paths
// would pull in the symbol demangler and a second, reference-counted string
// implementation (about 90 KB); these replacements raise errors that the
// application's default handler shows like any other.
#include <bits/functexcept.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#include "framework/SysUtils.h"

namespace __gnu_cxx {
// Without a console there is nobody to read the demangled type name.
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { throw Exception(what); }
void __throw_domain_error(const char* what) { throw Exception(what); }
void __throw_invalid_argument(const char* what) { throw Exception(what); }
void __throw_length_error(const char* what) { throw Exception(what); }
void __throw_out_of_range(const char* what) { throw Exception(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw Exception(format); }
void __throw_runtime_error(const char* what) { throw Exception(what); }
void __throw_range_error(const char* what) { throw Exception(what); }
void __throw_overflow_error(const char* what) { throw Exception(what); }
void __throw_underflow_error(const char* what) { throw Exception(what); }
}  // namespace std
