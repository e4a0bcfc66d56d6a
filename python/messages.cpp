/*
 * Carries text between C++ and Python without letting an undecodable byte or a lone surrogate fail
 * the call. Raise, Warn and the exception translator pass their messages through MessageText,
 * while TextOf goes the other way, from Python text to bytes. Both use Python's API, so the
 * interpreter lock must be held.
 */
#include "messages.h"

#include <exception>
#include <stdexcept>

namespace py = pybind11;

std::string MessageText(std::string_view message) {
  if (message.empty()) return "(no reason given)";
  // Python's own decoder: "backslashreplace" writes each byte it cannot
  // take as \xNN.
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "backslashreplace");
  if (!text) {
    PyErr_Clear();
    return "(a message that cannot be shown)";
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
  std::string escaped = utf8 ? std::string(utf8, static_cast<std::size_t>(size))
                             : std::string("(a message that cannot be shown)");
  if (!utf8) PyErr_Clear();
  // utf8 points into memory that text owns, so the copy is made before this release.
  Py_DECREF(text);
  return escaped;
}

std::string TextOf(py::handle text) {
  // A surrogate that no byte was decoded to (not U+DC80 to U+DCFF) is
  // written as its escape instead.
  for (const char* errors : {"surrogateescape", "backslashreplace"}) {
    PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", errors);
    if (!bytes) {
      PyErr_Clear();
      continue;
    }
    std::string encoded(PyBytes_AS_STRING(bytes),
                        static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
    return encoded;
  }
  return std::string(py::str(py::repr(text)));
}

void Raise(PyObject* type, std::string_view message) {
  PyErr_SetString(type, MessageText(message).c_str());
  throw py::error_already_set();
}

void Warn(std::string_view message) {
  if (PyErr_WarnEx(PyExc_UserWarning, MessageText(message).c_str(), 1) != 0)
    throw py::error_already_set();
}

void TranslateMessages() {
  py::register_local_exception_translator([](std::exception_ptr thrown) {
    // value_error and type_error derive from builtin_exception, and that from std::runtime_error,
    // so the handlers run from derived to base. What is rethrown goes on to pybind11's next
    // translator.
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const py::error_already_set&) {
      throw;  // Python's exception already
    } catch (const py::value_error& e) {
      PyErr_SetString(PyExc_ValueError, MessageText(e.what()).c_str());
    } catch (const py::type_error& e) {
      PyErr_SetString(PyExc_TypeError, MessageText(e.what()).c_str());
    } catch (const py::builtin_exception&) {
      throw;  // pybind11's own, as it raises them
    } catch (const std::runtime_error& e) {
      PyErr_SetString(PyExc_RuntimeError, MessageText(e.what()).c_str());
    }
  });
}
