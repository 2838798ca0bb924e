#include "terminal-manager/app/TreeNode.h"

namespace tavrin {

TreeNode* AddTreeNode(TreeNode& parent, std::string_view caption, std::string_view data)
{
    auto node = std::make_unique<TreeNode>();
    node->Caption = std::string(caption);
    node->Data = std::string(data);
    node->Parent = &parent;
    parent.Children.push_back(std::move(node));
    return parent.Children.back().get();
}

} // namespace tavrin
