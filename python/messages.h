#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

// The one way the module's messages reach Python. The program's messages
// are bytes: a run file's line or a path quoted in one may hold bytes that
// are not UTF-8, which Python cannot take as text (it would raise the error
// with an empty message). Here such bytes are shown escaped, \xNN, as the
// batch runner's messages show them, and no message is empty.

/// `message` as Python text: valid UTF-8 as it is, any other byte as \xNN;
/// "(no reason given)" for an empty one.
std::string MessageText(std::string_view message);

/// A Python text as the bytes it stands for: UTF-8, and a lone surrogate
/// (text decoded with "surrogateescape", from a Latin-1 file or path, say) as
/// the byte it was decoded from, so that it reaches the readers as the batch
/// runner would read that byte, and their messages show it as \xNN.
std::string TextOf(pybind11::handle text);

/// Sets Python's exception `type` with `message` (see MessageText) and
/// throws to pass it on.
[[noreturn]] void Raise(PyObject* type, std::string_view message);

/// Warns with `message` (see MessageText) as a UserWarning; throws to pass
/// on the exception when warnings are errors.
void Warn(std::string_view message);

/// Makes what the module throws as C++ (pybind11's ValueError and TypeError,
/// std::runtime_error) Python's exception with its message as MessageText
/// gives it.
void TranslateMessages();
