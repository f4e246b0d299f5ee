// The used lists of the image, animation and raster pools: records linked through prev and next
// behind an anchor record whose next is the head, newest first.
#pragma once

// Puts NODE at the head of ANCHOR's list.
template <class Node>
void AdvUsedListPush(Node& anchor, Node* node) {
  node->next = anchor.next;
  node->prev = &anchor;
  if (anchor.next) anchor.next->prev = node;
  anchor.next = node;
}

// Takes NODE out of its list and clears its links.
template <class Node>
void AdvUsedListRemove(Node* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  node->prev = node->next = nullptr;
}
