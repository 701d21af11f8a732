#pragma once

struct lua_State;

// The twelve video functions of the TQGame table, over the video-chat kit.
// TQGame registers them among its own functions, in its order.
namespace videolua {

int NNVLoginToServer(lua_State* L);
int NNVCreateClient(lua_State* L);
int NNVDestroyClient(lua_State* L);
int NNVAddUser(lua_State* L);
int NNVOpenVideoTo(lua_State* L);
int NNVCloseVideoTo(lua_State* L);
int NNVRemoveUser(lua_State* L);
int NNVGetVideoDevice(lua_State* L);
int NNVGetAudioDevice(lua_State* L);
int NNVSetVideoSize(lua_State* L);
int SetLocalVideoPos(lua_State* L);
int ReShowVideo(lua_State* L);

} // namespace videolua
