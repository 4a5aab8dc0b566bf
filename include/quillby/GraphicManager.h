// An ordered list of retained graphics that owns them, with one walking cursor.
#ifndef QUILLBY_GRAPHICMANAGER_H
#define QUILLBY_GRAPHICMANAGER_H

#include "Graphic.h"
#include "GraphicPosition.h"

// A walk reads: take First(), and while the node is not null, use it and take Next(). The
// list deletes its nodes when it is emptied or destroyed; a node taken from a walk must not
// be used after that.
class GraphicManager {
public:
    GraphicManager() = default;
    ~GraphicManager();
    // A copy would delete the same nodes a second time.
    GraphicManager(const GraphicManager&) = delete;
    GraphicManager& operator=(const GraphicManager&) = delete;

    // Takes ownership of a node that is in no list. A null node is reported, the toolkit gives
    // up (Terminate(), and the program ends with status 1) and the list stays as it was. Neither
    // operation moves the cursor.
    void InsertGraphic(GraphicNode* node);
    void AppendGraphic(GraphicNode* node);

    // Starts a walk at the first node; null for an empty list.
    GraphicNode* First();
    // The node after the cursor; null after the last one, and from then on.
    GraphicNode* Next();

    // The first node whose kind is MessageGraphicType, whatever its class; the cursor is
    // neither used nor moved.
    GraphicNode* GetFirstMessage() const;
    // When there is no message graphic: a message, the toolkit gives up and the pixel origin.
    GraphicPosition GetLowerRightOfFirstMessage() const;

    // Deletes every node, first to last, and clears the cursor.
    void EmptyList();
    int GetListSize() const { return Count; }
    int IsEmpty() const { return Count == 0 ? 1 : 0; }

private:
    int Count = 0;
    GraphicNode* Head = nullptr;
    GraphicNode* Tail = nullptr;
    GraphicNode* Cursor = nullptr;
};

#endif
