/*
 * Builds each SocketError's one-line text once, at construction, by visiting its case. Socket-call
 * failures name the call and add SystemError::reason for the errno; a path that is too long
 * reports both byte counts.
 */
#include "Transport/SocketError.h"

#include <utility>

#include "Foundation/Overloaded.h"
#include "Foundation/SystemError.h"

namespace corvane {

namespace {

std::string describe(const SocketError::Case& value) {
    return std::visit(Overloaded{
                          [](const SocketError::Create& e) {
                              return "Could not create the bridge socket: " + SystemError::reason(e.code);
                          },
                          [](const SocketError::Bind& e) {
                              return "Could not bind the bridge socket: " + SystemError::reason(e.code);
                          },
                          [](const SocketError::Listen& e) {
                              return "Could not listen on the bridge socket: " + SystemError::reason(e.code);
                          },
                          [](const SocketError::Connect& e) {
                              return "Could not connect to the bridge socket: " + SystemError::reason(e.code);
                          },
                          [](const SocketError::PathTooLong& e) {
                              // `capacity` includes the terminating zero, so a length of 120 with
                              // a capacity of 104 reads "… 120 bytes long; at most 103 fit."
                              return "The bridge socket path is " + std::to_string(e.length) + " bytes long; at most " +
                                     std::to_string(e.capacity - 1) + " fit.";
                          },
                      },
                      value);
}

}  // namespace

// describe() reads `value_`, not the moved-from parameter. This works because `value_` is
// declared, and so initialised, before `description_`.
SocketError::SocketError(Case value) : value_(std::move(value)), description_(describe(value_)) {}

}  // namespace corvane
