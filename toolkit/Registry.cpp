// The registry of open windows: registering, looking up and letting go of them.
#include "Private.h"

#include "WindowManagerState.h"

#include <iostream>
#include <new>

// Each new entry goes in at the head of a linked list, so walks meet the newest window first. The
// list, the Registered set and WindowCount change together here and in Unregister; lookups by id
// walk the list, while IsRegistered asks the set.
int WindowManager::Register(SimpleWindow* window) {
    if (window == nullptr) {
        std::cout << "Error: Trying to register a nonexistent window.\n";
        return 0;
    }
    DispatchListEntry* entry = new (std::nothrow) DispatchListEntry(window, Data.Head);
    if (entry == nullptr) {
        std::cout << "Error: Unable to allocate memory while trying to "
                  << "register a window.\n";
        GiveUp();
        return 0;
    }
    Data.Head = entry;
    Data.Registered.insert(window);
    ++Data.WindowCount;
    return 1;
}

// Matches by the window's current WindowId, so the window must still exist and hold its id; only
// the list entry is deleted.
int WindowManager::Unregister(const unsigned long& id) {
    if (id == 0) {
        std::cout << "Window requested to remove doesn't exist\n";
        return 0;
    }
    // Trails one entry behind; still null at a match, it means the head itself must move.
    DispatchListEntry* previous = nullptr;
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WindowId == id) {
            if (previous == nullptr) {
                Data.Head = entry->Next;
            } else {
                previous->Next = entry->Next;
            }
            // Reads entry->Window, so it has to come before the delete.
            Data.Registered.erase(entry->Window);
            delete entry;
            --Data.WindowCount;
            return 1;
        }
        previous = entry;
    }
    return 0;
}

SimpleWindow* WindowManager::GetWindow(const unsigned long& id) const {
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WindowId == id) {
            return entry->Window;
        }
    }
    return nullptr;
}

SimpleWindow* WindowManager::GetWindow(const XEvent& event) const {
    return GetWindow(event.xany.window);
}

unsigned long WindowManager::GetWindow(const SimpleWindow* window) const {
    if (window == nullptr) {
        return 0;
    }
    WindowState& state = WindowState::Of(*window);
    // The first request for the id also calls ShowDamage and sets the flag; later requests only
    // return the id.
    if (!state.DrawsOnWindow) {
        state.ShowDamage();
        state.DrawsOnWindow = true;
    }
    return state.WindowId;
}

// Compares the pointer without following it, so CallResizeCallbacks can ask about a window that an
// earlier callback deleted.
bool WindowManager::IsRegistered(const SimpleWindow* window) const {
    return Data.Registered.count(const_cast<SimpleWindow*>(window)) != 0;
}

// Stops at the first window that watches keys; false when none is registered.
bool WindowManager::WatchesKeys() const {
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        if (WindowState::Of(*entry->Window).WatchesKeys()) {
            return true;
        }
    }
    return false;
}

void WindowManager::DescribeContents() const {
    std::cout << "The windows manager contains the following elements:\n";
    for (DispatchListEntry* entry = Data.Head; entry != nullptr; entry = entry->Next) {
        std::cout << "\t" << WindowState::Of(*entry->Window).WindowId << std::endl;
    }
}
