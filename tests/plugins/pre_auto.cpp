// Test effect with an automatically sized pre-pass, drawn so that a test can read the
// pre-pass back from the output: eight bands across the picture, integers split into
// high and low bytes.
//   band 0: pre target width;  band 1: its height (textureSize of preTex);
//   band 2: preTexel times the target size, halved (0.5, 0.5 when they agree);
//   band 3: the resolution.x the pre-pass saw;  band 4: its resolution.y;
//   band 5: the pre-pass value at this pixel (its own uv).
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

// No inertia displacement (the word alone switches it off): the bands stay put.
constexpr const char* kSource = R"GLSL(
vec4 fxPre( vec2 uv )
{
	return vec4( uv, resolution / 4096.0 );
}

vec4 bytes( float v )
{
	float n = floor( v + 0.5 );
	return vec4( floor( n / 256.0 ) / 255.0, mod( n, 256.0 ) / 255.0, 0.0, 1.0 );
}

void main()
{
	vec2 uv = i_uv / maxUV;
	int band = int( clamp( uv.x * 8.0, 0.0, 7.0 ) );
	vec2 size = vec2( textureSize( preTex, 0 ) );
	vec4 centre = preCell( vec2( 0.5 ) );
	vec4 o = vec4( 0.0, 0.0, 0.0, 1.0 );
	if( band == 0 ) o = bytes( size.x );
	else if( band == 1 ) o = bytes( size.y );
	else if( band == 2 ) o = vec4( preTexel * size * 0.5, 0.0, 1.0 );
	else if( band == 3 ) o = bytes( centre.b * 4096.0 );
	else if( band == 4 ) o = bytes( centre.a * 4096.0 );
	else if( band == 5 ) o = vec4( preAt( uv ).rg, 0.0, 1.0 );
	fragColor = clamp( o, 0.0, 1.0 );
}
)GLSL";

constexpr int kFullFrameMask = 2;

class PreAutoEffect : public FXBase {
 public:
  PreAutoEffect() {
    EnablePre();
    SetupEffect(kSource, 0, 0, kFullFrameMask);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<PreAutoEffect>(instance);
}

}  // namespace ffgl
