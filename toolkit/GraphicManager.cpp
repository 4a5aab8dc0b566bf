// The graphic list: its nodes are linked through their own next links.
#include "GraphicManager.h"

#include <iostream>

#include "Connection.h"

namespace {

// A null node is what a failed allocation gives: it is reported and the program asked to end.
bool Refused(const GraphicNode* node, const char* function) {
    if (node != nullptr) {
        return false;
    }
    std::cout << "Unable to allocate memory in function: " << function << "\n";
    // Should Terminate() return, the true result below still makes the caller leave the list
    // unchanged.
    Terminate();
    return true;
}

} // namespace

GraphicManager::~GraphicManager() {
    // The list owns its nodes: they must come from new and must not be deleted elsewhere.
    EmptyList();
}

void GraphicManager::InsertGraphic(GraphicNode* node) {
    if (Refused(node, "InsertGraphic")) {
        return;
    }
    if (Head != nullptr) {
        node->SetNext(Head);
    } else {
        // In an empty list the new node is both ends, so a later append finds a tail to link to.
        Tail = node;
    }
    Head = node;
    ++Count;
}

// The node's own link is not cleared here, so it must arrive null, as a new GraphicNode's is;
// otherwise Tail would not be the last node.
void GraphicManager::AppendGraphic(GraphicNode* node) {
    if (Refused(node, "GraphicManager")) {
        return;
    }
    if (Tail != nullptr) {
        Tail->SetNext(node);
    } else {
        Head = node;
    }
    Tail = node;
    ++Count;
}

// First() and Next() share one cursor, so a walk started inside another moves the outer one too.
GraphicNode* GraphicManager::First() {
    Cursor = Head;
    return Cursor;
}

GraphicNode* GraphicManager::Next() {
    if (Cursor != nullptr) {
        Cursor = Cursor->GetNext();
    }
    return Cursor;
}

// Walks with a local pointer, so a First() and Next() walk under way keeps its place.
GraphicNode* GraphicManager::GetFirstMessage() const {
    for (GraphicNode* node = Head; node != nullptr; node = node->GetNext()) {
        if (node->GetType() == MessageGraphicType) {
            return node;
        }
    }
    return nullptr;
}

GraphicPosition GraphicManager::GetLowerRightOfFirstMessage() const {
    const GraphicNode* message = GetFirstMessage();
    if (message != nullptr) {
        return message->GetLowerRight();
    }
    std::cout << "A request has been made to retrieve information from the "
              << "first item in a GraphicManager when there are no items "
              << "in the list.\n"
              << "The program is being terminated.\n";
    Terminate();
    return DeviceOrigin;
}

void GraphicManager::EmptyList() {
    while (Head != nullptr) {
        GraphicNode* node = Head;
        // The link is read before the delete, since it lies inside the node.
        Head = node->GetNext();
        delete node;
    }
    Count = 0;
    Tail = nullptr;
    // Otherwise a later Next() would follow a deleted node.
    Cursor = nullptr;
}
