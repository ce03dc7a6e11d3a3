// Base of the exceptions the file and archive classes throw. Thrown and caught by value
// (catch (CException& e)), not as heap pointers.
#pragma once

#include <exception>
#include <string>

class CException : public std::exception {
 public:
  explicit CException(std::string message) : m_message(std::move(message)) {}
  const char* what() const noexcept override { return m_message.c_str(); }

 private:
  std::string m_message;
};
