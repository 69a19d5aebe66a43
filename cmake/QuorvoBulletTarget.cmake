# Bullet's CMake support gives variables, not targets: wrap them in one target, Bullet::Bullet.
# Included after find_package(Bullet) by this build and by the installed package's config.
if(NOT TARGET Bullet::Bullet)
    add_library(Bullet::Bullet INTERFACE IMPORTED)
    set(_quorvo_bullet_includes "${BULLET_INCLUDE_DIRS}")
    if(NOT _quorvo_bullet_includes)
        set(_quorvo_bullet_includes /usr/include/bullet)
    endif()
    target_include_directories(Bullet::Bullet SYSTEM INTERFACE ${_quorvo_bullet_includes})
    target_link_libraries(Bullet::Bullet INTERFACE BulletDynamics BulletCollision LinearMath)
    unset(_quorvo_bullet_includes)
endif()
