#pragma once

// A node of a terminal tree as the pages build it: a caption, a data text the node
// owns, and its children. A window shows it later; this is the plain structure.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct TreeNode {
    std::string Caption;
    std::string Data;
    TreeNode* Parent = nullptr;
    std::vector<std::unique_ptr<TreeNode>> Children;
};

// Adds a child with the caption and a copy of the data text under parent.
TreeNode* AddTreeNode(TreeNode& parent, std::string_view caption, std::string_view data);

} // namespace tavrin
