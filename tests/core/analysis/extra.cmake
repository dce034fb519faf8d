# The modes test checks against an eigen-solve of its own.
target_link_libraries(${name} PRIVATE Eigen3::Eigen)
