/*
 * Turns a proposal into a fresh PermissionRequest, copying its tool name, summary and subject (as
 * target) beside the given id and time.
 */
#include "Voice/ActionProposal.h"

#include <utility>

#include "Model/PermissionRequest.h"

namespace corvane {

PermissionRequest ActionProposal::request(std::string id, Date at) const {
    PermissionRequest request;
    request.id = std::move(id);
    request.toolName = toolName;
    request.summary = summary;
    request.target = subject;
    request.createdAt = at;
    return request;
}

}  // namespace corvane
