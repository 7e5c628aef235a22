
// Both results in one draw, one per colour attachment, so the flow is solved once; the
// third output repeats the tracked signal for the narrow copy the next step reads.
layout( location = 0 ) out vec4 physVOut;
layout( location = 1 ) out vec4 physOut;
layout( location = 2 ) out vec4 signalOut;

void main()
{
    physicsStep( physVOut, physOut, signalOut );
}
